/*
 * Tests the agenda's pure functions without a server: the builder that turns filters into a
 * condition, the appointment row builder, the save-button and counter texts, and the reader of the
 * server's answer. Each test runs inputs through one function and compares the result field by
 * field. A change in date parsing, quoting or padding therefore shows up as a mismatched string or
 * value.
 */
#include "agenda/AgendaSearch.h"
#include "agenda/Appointment.h"
#include "server/DataSetContainer.h"

#include <gtest/gtest.h>

namespace {

using agenda::AgendaFilters;
using queries::InvalidDate;

// The untouched date mask, as an input shows it. It counts as no date, like an empty string or
// underscores.
const QString kEmptyMask = QStringLiteral("  /  /    ");

// One filter set, the seller it runs for, and the refusal and WHERE text expected back.
struct QueryCase
{
    const char* what;
    AgendaFilters filters;
    double seller;
    InvalidDate invalid;
    const char* condition; // UTF-8; empty when refused
};

TEST(AgendaQuery, FiltersBecomeTheConditionSentToTheServer)
{
    const QueryCase cases[] = {
        {"everything, no customer, no dates: the seller test alone",
         {"", "Todos", kEmptyMask, kEmptyMask},
         1,
         InvalidDate::None,
         "WHERE AGRP.AG_VENDEDOR = 1"},
        {"open only, as preselected",
         {"", "Aberto", "", ""},
         1,
         InvalidDate::None,
         "WHERE AGRP.AG_VENDEDOR = 1 AND (AGRP.AG_STATUS = 'ABERTO')"},
        {"closed, customer typed short: six digits, quoted",
         {" 12 ", "Fechado", kEmptyMask, kEmptyMask},
         37,
         InvalidDate::None,
         "WHERE AGRP.AG_VENDEDOR = 37 AND (AGRP.AG_CODCLI = '000012') AND (AGRP.AG_STATUS = 'FECHADO')"},
        {"only the end date: an upper bound and nothing below",
         {"", "Todos", kEmptyMask, "05/03/2026"},
         1,
         InvalidDate::None,
         "WHERE AGRP.AG_VENDEDOR = 1 AND (AGRP.AG_DATA_BUSCA <= '20260305')"},
        {"only the start date: a lower bound",
         {"", "Todos", "01/02/2026", "__/__/____"},
         1,
         InvalidDate::None,
         "WHERE AGRP.AG_VENDEDOR = 1 AND (AGRP.AG_DATA_BUSCA >= '20260201')"},
        {"both dates, with the customer and the status",
         {"123456", "Aberto", "01/02/2026", "28/02/2026"},
         2,
         InvalidDate::None,
         "WHERE AGRP.AG_VENDEDOR = 2 AND (AGRP.AG_CODCLI = '123456') AND (AGRP.AG_STATUS = 'ABERTO') AND "
         "(AGRP.AG_DATA_BUSCA BETWEEN '20260201' AND '20260228')"},
        {"a code that is not a number reaches the server quoted whole",
         {"1' OR '1'='1", "Todos", "", ""},
         1,
         InvalidDate::None,
         "WHERE AGRP.AG_VENDEDOR = 1 AND (AGRP.AG_CODCLI = '1'' OR ''1''=''1')"},
        {"31/02 is no date: refused, the start first",
         {"", "Aberto", "31/02/2026", "99/99/9999"},
         1,
         InvalidDate::Start,
         ""},
        {"a bad end date with a good start",
         {"", "Aberto", "01/02/2026", "32/01/2026"},
         1,
         InvalidDate::End,
         ""},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.what);
        const agenda::AgendaQuery query = agenda::BuildAgendaQuery(c.filters, c.seller);
        EXPECT_EQ(query.invalid, c.invalid);
        EXPECT_EQ(query.condition, QString::fromUtf8(c.condition));
        // The ordering is set only when both dates pass, so a refused query has an empty ordering
        // as well as an empty condition.
        EXPECT_EQ(query.ordering, c.invalid == InvalidDate::None
                                      ? QStringLiteral(" ORDER BY AGRP.AG_DATA_BUSCA")
                                      : QString());
    }
}

// The row of RecebeAgendaJSON, read back by name.
QString Text(const DataSet& set, const char* field)
{
    // Reads row 0 only, since the builder produces a single row.
    return set.field(0, field).asString();
}

TEST(AppointmentRow, NewAndEditedAppointmentsSendWhatIdentifiesThem)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(9, 30, 15));

    agenda::AppointmentInput fresh;
    fresh.customerCode = QStringLiteral("12");
    fresh.dateText = QStringLiteral("05/03/2026");
    fresh.message = QStringLiteral("  Levar o catálogo  ");
    // A new appointment keeps iID at its default and has no outcome. So AG_ID and AG_IDINTERNO go
    // as 0, the customer code as a number, the status as ABERTO and the return date as null.
    const std::optional<DataSet> created = agenda::BuildAppointmentRow(fresh, 7, now);
    ASSERT_TRUE(created);
    ASSERT_EQ(created->rowCount(), 1);
    EXPECT_EQ(created->field(0, "AG_ID").asInt64(), 0);
    EXPECT_EQ(created->field(0, "AG_IDINTERNO").asDouble(), 0);
    EXPECT_EQ(created->field(0, "AG_CODCLI").asDouble(), 12);
    EXPECT_EQ(created->field(0, "AG_VENDEDOR").asDouble(), 7);
    EXPECT_EQ(created->field(0, "AG_DATA_CADASTRO").asDateTime(), now);
    EXPECT_EQ(Text(*created, "AG_STATUS"), "ABERTO");
    EXPECT_TRUE(created->field(0, "AG_DATA_RETORNO").isNull());
    EXPECT_EQ(Text(*created, "AG_MENSAGEM"), QString::fromUtf8("Levar o catálogo"));
    // AG_DATA is midnight of the typed day, and AG_DATA_BUSCA holds the same day as yyyymmdd, the
    // form the search conditions compare.
    EXPECT_EQ(created->field(0, "AG_DATA").asDateTime(), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    EXPECT_EQ(Text(*created, "AG_DATA_BUSCA"), "20260305");

    // Edited with an outcome: closed now; only AG_ID says which appointment it is.
    agenda::AppointmentInput edited = fresh;
    edited.iID = 41;
    edited.outcome = QStringLiteral(" Pedido fechado ");
    const std::optional<DataSet> closed = agenda::BuildAppointmentRow(edited, 7, now);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->field(0, "AG_ID").asInt64(), 41);
    // On an edit, the customer, seller and creation date are sent null; the server test shows that
    // the stored customer survives such an edit.
    for (const char* absent : {"AG_CODCLI", "AG_VENDEDOR", "AG_DATA_CADASTRO"})
        EXPECT_TRUE(closed->field(0, absent).isNull()) << absent;
    EXPECT_EQ(Text(*closed, "AG_STATUS"), "FECHADO");
    EXPECT_EQ(Text(*closed, "AG_RETORNO"), "Pedido fechado");
    EXPECT_EQ(closed->field(0, "AG_DATA_RETORNO").asDateTime(), now);

    // A date that is not a date sends nothing.
    for (const char* date : {"31/02/2026", "  /  /    ", "5/3/26"}) {
        // "5/3/26" is refused just like the impossible 31/02 and the blank mask, so only the full
        // dd/mm/yyyy form of a real day yields a row.
        edited.dateText = QString::fromLatin1(date);
        EXPECT_FALSE(agenda::BuildAppointmentRow(edited, 7, now)) << date;
    }
}

TEST(AppointmentWindowRules, SaveButtonAndCounters)
{
    struct Case
    {
        const char* message;
        const char* date;
        const char* name;
        bool enabled;
    } cases[] = {
        {"Visitar", "05/03/2026", "AUTO PECAS", true},
        {"   ", "05/03/2026", "AUTO PECAS", false},
        {"Visitar", "05/03/202", "AUTO PECAS", false},
        {"Visitar", "05/03/2026", "", false},
    };
    // Saving needs a non-blank message, a complete date and a customer name; a three-digit year
    // counts as incomplete.
    for (const Case& c : cases)
        EXPECT_EQ(agenda::CanSave(c.message, c.date, c.name), c.enabled)
            << c.message << '|' << c.date << '|' << c.name;

    // The count is 250 minus the characters typed, so 10 gives 240 and 250 gives 0; the second
    // argument only adds a final period.
    EXPECT_EQ(agenda::RemainingText(0, false), "250 caracteres restantes");
    EXPECT_EQ(agenda::RemainingText(10, true), "240 caracteres restantes.");
    EXPECT_EQ(agenda::RemainingText(250, true), "0 caracteres restantes.");
    // true gives the text for changing an appointment, false the one for adding it.
    EXPECT_EQ(agenda::ConfirmText(true), QString::fromUtf8("Confirma a alteração do Agendamento?"));
    EXPECT_EQ(agenda::ConfirmText(false), QString::fromUtf8("Confirma a inclusão do Agendamento?"));
}

TEST(AgendaAnswer, NeedsExactlyOneDatasetAndItsFields)
{
    // An answer with no dataset, or whose dataset lacks the expected fields, throws instead of
    // yielding an empty list.
    EXPECT_THROW(agenda::ReadAgendaAnswer(DataSetContainer()), std::exception);
    DataSetContainer incomplete;
    DataSet& set = incomplete.add(QStringLiteral("Agenda"));
    set.addColumn(QStringLiteral("AG_ID"), FieldType::Int32);
    set.appendRow();
    EXPECT_THROW(agenda::ReadAgendaAnswer(incomplete), std::exception);
}

} // namespace
