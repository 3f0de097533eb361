/*
 * Builds the help's HTML table of script words straight from the ZelWords command table: each word
 * that ScriptTakesWord accepts becomes one row, in table order, holding the word, the text of the
 * value that follows it and the text of what it does, each escaped by HtmlText. WithTable puts
 * that table in place of the whole page line holding the marker. When the marker is absent it
 * returns an empty string, which the caller reads as failure.
 */
#include "zel/help/Scriptwords.h"

#include <cstring>

namespace ScriptWords {

namespace {

// Exact, case-sensitive comparison of the table's C string with the given name; this is how single
// words are picked out.
bool Named(const TZelWord& Word, const char* Name) { return std::strcmp(Word.Word, Name) == 0; }

}  // namespace

// Delegates entirely to the command table's own ScriptTakesWord, so the help and the link cannot
// disagree on which words a script accepts.
bool TakenInScripts(const TZelWord& Word) { return ScriptTakesWord(Word); }

// The name checks and the ClbCoeff action are tested before the switch, so for those words they
// take precedence over whatever Form the table gives them.
std::string ValueFormText(const TZelWord& Word)
{
    // The cycle words are read by the script runner itself.
    if (Named(Word, "REPEAT")) return "a whole number of passes; none: until Stop";
    if (Named(Word, "TITLE")) return "text to the end of the line";
    if (Word.Action == TWordAction::ClbCoeff) return "four hexadecimal numbers";
    switch (Word.Form) {
    case TValueForm::None:
        return "none";
    case TValueForm::Hex:
        return "a hexadecimal number";
    case TValueForm::Integer:
        return "a whole number";
    case TValueForm::Converted:
        return "a number in the quantity's unit (mm, mm/min, mN/m, degrees, ml ...)";
    case TValueForm::Number:
        return "a number";
    case TValueForm::Text:
        return "text to the end of the line";
    }
    // Reached only by a Form value that none of the cases above name.
    return "none";
}

std::string ActionText(const TZelWord& Word)
{
    // The alias flag is tested first, so an alias row never describes its own action.
    if (Word.Flags & wfAlias) return "the same as the word after it";
    switch (Word.Action) {
    case TWordAction::Cycle:
        // Cycle words are told apart by name: REPEAT and ENDREPEAT each get their own text, and
        // any other Cycle word gets the naming text.
        return Named(Word, "REPEAT")      ? "repeats the lines up to ENDREPEAT"
               : Named(Word, "ENDREPEAT") ? "ends the lines REPEAT repeats"
                                          : "names the script; nothing is sent";
    case TWordAction::Setter:
        return "sends the value to the instrument";
    case TWordAction::ValueQuery:
        return "asks the instrument for the value";
    case TWordAction::FourQuery:
        return "asks the instrument for four values";
    case TWordAction::TextQuery:
        return "asks the instrument for a text";
    case TWordAction::Move:
        return "moves or turns the drive by the value, and waits until it stops; 0: until stopped";
    case TWordAction::Bare:
        return "sends the command";
    case TWordAction::Process:
        return "starts or stops a process of the instrument";
    case TWordAction::ClbCoeff:
        return "sends calibration coefficients";
    case TWordAction::MoveToPressure:
        return "moves the barriers until the surface pressure is reached";
    case TWordAction::MoveToCell:
        return "turns the dipper rotator and the revolver to the cell";
    case TWordAction::ExecuteCommand:
        return "1: the lines after it are carried out; 0: only predicted";
    case TWordAction::CalcPrognosis:
        return "";
    case TWordAction::LevelOnly:
        return "sets the level for the program; nothing is sent";
    case TWordAction::Statement:
        return "a statement of the script runner";
    }
    return "";
}

// Only &, < and > are replaced, and & is among them, so text that already looks like an entity
// shows as typed. For example, "a<b & c" becomes "a&lt;b &amp; c".
std::string HtmlText(const std::string& Text)
{
    std::string html;
    for (char c : Text) {
        if (c == '&')
            html += "&amp;";
        else if (c == '<')
            html += "&lt;";
        else if (c == '>')
            html += "&gt;";
        else
            html += c;
    }
    return html;
}

std::string HelpTable()
{
    std::string html = "<table>\n<tr><th>Word</th><th>Value</th><th>What it does</th></tr>\n";
    // Words that scripts do not take are skipped, so the table can have fewer rows than ZelWords
    // has entries.
    for (const TZelWord& word : ZelWords) {
        if (!TakenInScripts(word)) continue;
        html += "<tr><td><code>" + HtmlText(word.Word) + "</code></td><td>" + HtmlText(ValueFormText(word)) +
                "</td><td>" + HtmlText(ActionText(word)) + "</td></tr>\n";
    }
    return html + "</table>\n";
}

std::string WithTable(const std::string& Page, const std::string& Marker)
{
    // Only the first occurrence of the marker is used, and its whole line goes, including any text
    // around the marker. For example, in "a\n<!-- m -->x\nb", from is 2 and to points just after
    // the second newline, giving "a\n" + table + "b". A marker on the first line gives from 0, and
    // one on a last line with no newline gives to == size.
    const std::size_t at = Page.find(Marker);
    if (at == std::string::npos) return std::string();
    const std::size_t lineStart = Page.rfind('\n', at);
    const std::size_t lineEnd = Page.find('\n', at);
    const std::size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
    const std::size_t to = lineEnd == std::string::npos ? Page.size() : lineEnd + 1;
    return Page.substr(0, from) + HelpTable() + Page.substr(to);
}

}  // namespace ScriptWords
