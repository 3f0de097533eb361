// The help page as the build installs it, against what the program has: every word of the
// link's command table that a script may use is listed with the form of its value, and the
// File > Settings entry names exactly the fields of the settings dialog.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestSupport.h"
#include "hwzel/ZelCommandTable.h"
#include "zel/core/ProgramFixture.h"
#include "zel/core/Usettings.h"
#include "zel/help/Scriptwords.h"

namespace {

std::string InstalledPage() { return ReadFileText(ProgramDir() + "Help/index.htm"); }

std::size_t Occurrences(const std::string& Text, const std::string& Part)
{
    std::size_t count = 0;
    for (std::size_t at = Text.find(Part); at != std::string::npos; at = Text.find(Part, at + 1)) ++count;
    return count;
}

TEST(HelpPage, ListsEveryScriptWordOnceWithTheFormOfItsValue)
{
    const std::string page = InstalledPage();
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page.find("<!-- script words -->"), std::string::npos) << "the table was not made";
    std::size_t listed = 0;
    for (const TZelWord& word : ZelWords) {
        SCOPED_TRACE(word.Word);
        const std::string row = "<tr><td><code>" + ScriptWords::HtmlText(word.Word) + "</code></td>";
        if (!ScriptWords::TakenInScripts(word)) {
            EXPECT_EQ(Occurrences(page, row), 0u);
            continue;
        }
        ++listed;
        EXPECT_EQ(Occurrences(page, row), 1u);
        EXPECT_NE(page.find(row + "<td>" + ScriptWords::HtmlText(ScriptWords::ValueFormText(word)) + "</td>"),
                  std::string::npos);
    }
    // Cycles, settings, moves and statements are all there.
    EXPECT_GT(listed, 190u);
    for (const char* word : {"REPEAT", "DipperSpeed=", "DipperMoveUp", "MoveDipperToCell", "Pause"})
        EXPECT_NE(page.find("<code>" + ScriptWords::HtmlText(word) + "</code>"), std::string::npos) << word;
    // The program's own words are refused in script text, as the link refuses them: the
    // address of the prognosis record, the dry-run switch and the queries.
    for (const char* word : {"CalcScriptPrognosis=", "ExecuteCommand=", "=DipperSpeed", "=DeviceName"}) {
        const TZelWord* entry = FindZelWord(word);
        ASSERT_NE(entry, nullptr) << word;
        EXPECT_FALSE(ScriptWords::TakenInScripts(*entry)) << word;
    }
}

using THelpSettings = TProgramFolderFixture;

// The quoted field names of the File > Settings row are the captions of the dialog's
// fields, all of them and no others.
TEST_F(THelpSettings, SettingsEntryNamesExactlyTheDialogsFields)
{
    const std::string page = InstalledPage();
    const std::size_t row = page.find("<td>Settings</td>");
    ASSERT_NE(row, std::string::npos);
    const std::string rowText = page.substr(row, page.find("</tr>", row) - row);
    std::set<std::string> named;
    for (std::size_t at = rowText.find("<q>"); at != std::string::npos; at = rowText.find("<q>", at + 1))
        named.insert(rowText.substr(at + 3, rowText.find("</q>", at) - at - 3));

    StartCommon("");
    auto* dialog = CreateForm<TFSettings>(nullptr);
    std::set<std::string> fields;
    for (int i = 0; i < dialog->ComponentCount(); ++i)
        if (auto* label = dynamic_cast<TLabel*>(dialog->Components(i))) fields.insert(label->GetCaption());
    EXPECT_EQ(named, fields);
    FreeForm(dialog);
}

}  // namespace
