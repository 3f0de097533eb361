// The words a script window takes, as the help lists them: read from the link's command
// table, so that the help names every word the link knows and none it does not.
#pragma once
#include <string>
#include "hwzel/ZelCommandTable.h"

namespace ScriptWords {

// Whether a script line may use the word (a word that names program memory may not).
bool TakenInScripts(const TZelWord& Word);
// What follows the word on its line, in the help's words.
std::string ValueFormText(const TZelWord& Word);
// What the word does, in the help's words.
std::string ActionText(const TZelWord& Word);
// The help's table of every word a script takes, one row each in the table's order: the
// word, its value and what it does.
std::string HelpTable();
// The help page's text with the line holding Marker replaced by the table.
std::string WithTable(const std::string& Page, const std::string& Marker);
// Text as HTML shows it literally.
std::string HtmlText(const std::string& Text);

}  // namespace ScriptWords
