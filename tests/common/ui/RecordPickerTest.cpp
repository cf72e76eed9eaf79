// The record picker over a source of records given by the test (the database's sources are
// tested with the catalogue windows).
#include "common/ui/MessageBox.h"
#include "common/ui/TfrmBuscaCadastro.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The find function records every query and, when error is set, returns that error alone;
// otherwise it returns the rows whose name contains the query.
struct Source
{
    RecordLookup lookup(bool numericCodes)
    {
        // numericCodes is passed through so the picker can also give the chosen code as a number.
        return {.find =
                    [this](const QString& typed) {
                        asked << typed;
                        LookupRows found;
                        found.error = error;
                        if (error.isEmpty())
                            for (const LookupRow& row : rows)
                                if (row.name.contains(typed))
                                    found.rows << row;
                        return found;
                    },
                .numericCodes = numericCodes};
    }

    QList<LookupRow> rows = {{QStringLiteral("000042"), QStringLiteral("SP- OFICINA DO ZE")},
                             {QStringLiteral("A-9"), QStringLiteral("FILTRO DE OLEO UNO")}};
    QString error;
    QStringList asked;
};

// Collects column 0, the code, of each listed row.
QStringList shownCodes(TfrmBuscaCadastro& picker)
{
    QStringList codes;
    for (int i = 0; i < picker.RowCount(); ++i)
        codes << picker.Grid()->model()->index(i, 0).data().toString();
    return codes;
}

TEST(RecordPicker, ListsWhatTheSourceFindsForTheWordsTyped)
{
    Source source;
    QWidget anchor;
    TfrmBuscaCadastro picker(source.lookup(true), &anchor);
    picker.show();
    // Everything when shown, then what the trimmed capitals typed find; blanks keep the list.
    EXPECT_EQ(source.asked, QStringList{QString()});
    EXPECT_EQ(shownCodes(picker), (QStringList{"000042", "A-9"}));
    // " filtro" reaches the source as "FILTRO": trimmed and in capitals.
    QTest::keyClicks(picker.SearchBox(), " filtro");
    EXPECT_EQ(source.asked.last(), "FILTRO");
    EXPECT_EQ(shownCodes(picker), QStringList{"A-9"});
    EXPECT_EQ(picker.Grid()->model()->index(0, 1).data().toString(), "FILTRO DE OLEO UNO");
    const qsizetype asked = source.asked.size();
    // Blanks trim to nothing, so the source is not asked again and the last list stays.
    picker.SearchBox()->selectAll();
    QTest::keyClicks(picker.SearchBox(), "  ");
    EXPECT_EQ(source.asked.size(), asked);
    EXPECT_EQ(shownCodes(picker), QStringList{"A-9"});
}

TEST(RecordPicker, AFailedSearchIsShownAndListsNothing)
{
    MessageRecorder messages;
    Source source;
    QWidget anchor;
    TfrmBuscaCadastro picker(source.lookup(true), &anchor);
    picker.show();
    ASSERT_EQ(picker.RowCount(), 2);
    // Set after the first listing, so the next keystroke's search fails, the grid empties, and the
    // prefixed message is recorded.
    source.error = QStringLiteral("database is locked");
    QTest::keyClicks(picker.SearchBox(), "O");
    EXPECT_EQ(picker.RowCount(), 0);
    EXPECT_EQ(messages.texts(), QStringList{"Erro na pesquisa: database is locked"});
}

TEST(RecordPicker, TheChoiceCarriesTheCodeAsTextAndAsANumberWhenTheSourceSaysSo)
{
    const struct
    {
        bool numericCodes;
        const char* typed;
        double code;
        const char* text;
    } cases[] = {
        {true, "OFICINA", 42, "000042"},
        {false, "OFICINA", 0, "000042"},
        {false, "FILTRO", 0, "A-9"},
    };
    for (const auto& c : cases) {
        Source source;
        QWidget anchor;
        TfrmBuscaCadastro picker(source.lookup(c.numericCodes), &anchor);
        // Typed and chosen with Enter once the picker runs its own loop.
        QMetaObject::invokeMethod(
            &picker,
            [&] {
                QTest::keyClicks(picker.SearchBox(), c.typed);
                QTest::keyClick(&picker, Qt::Key_Return);
                if (picker.isVisible())
                    picker.reject(); // no choice: the expectations below fail instead of waiting
            },
            Qt::QueuedConnection);
        const std::optional<LookupChoice> choice = picker.Choose();
        ASSERT_TRUE(choice) << c.typed;
        EXPECT_EQ(choice->LookupCode, c.code) << c.typed;
        EXPECT_EQ(choice->LookupText, c.text) << c.typed;
    }
}

} // namespace
