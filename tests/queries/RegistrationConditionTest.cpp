/*
 * Checks BuildRegistrationCondition, which turns the customer search boxes into a condition text
 * for the server, with exact expected strings. It also checks that the worst-case inputs stay
 * within kMaxConditionLength, how RegistrationObs maps a status letter, and how
 * ClassifyServerQuery and ServerQueryFailureText treat a query result.
 */
#include "queries/RegistrationLookup.h"
#include "server/ServerQuery.h"

#include <gtest/gtest.h>

namespace {

// The expected texts show the rules. Every condition starts with CL_SEQCLI IS NOT NULL. Each word
// of the name must match the company name, or each must match the trade name. City words are
// joined with AND. Apostrophes are doubled. The document is compared exactly as typed, while a
// mask with no digits is ignored. Blank filters give no condition.
TEST(RegistrationCondition, ExactTexts)
{
    const struct
    {
        const char* what;
        RegistrationFilters filters;
        const char* condition;
    } cases[] = {
        {"state alone", {.state = "SP"}, "(CL_SEQCLI IS NOT NULL) AND (CL_ESTADO = 'SP')"},
        {"two words in the company or the trade name",
         {.name = " AUTO  SILVA "},
         "(CL_SEQCLI IS NOT NULL) AND (((CL_RAZAO LIKE '%AUTO%') AND (CL_RAZAO LIKE '%SILVA%')) OR "
         "(((CL_FANTASIA LIKE '%AUTO%') AND (CL_FANTASIA LIKE '%SILVA%'))))"},
        {"a name with an apostrophe",
         {.name = "D'AVILA"},
         "(CL_SEQCLI IS NOT NULL) AND (((CL_RAZAO LIKE '%D''AVILA%')) OR (((CL_FANTASIA LIKE "
         "'%D''AVILA%'))))"},
        {"document as typed, city and state",
         {.document = "98.765.432/0001-98", .city = "SAO PAULO", .state = "SP"},
         "(CL_SEQCLI IS NOT NULL) AND (CL_CGCPF = '98.765.432/0001-98') AND ((CL_CIDADE LIKE '%SAO%') AND "
         "(CL_CIDADE LIKE '%PAULO%')) AND (CL_ESTADO = 'SP')"},
        {"the empty mask text is no document",
         {.document = "  .   .   /    -  ", .city = "X"},
         "(CL_SEQCLI IS NOT NULL) AND ((CL_CIDADE LIKE '%X%'))"},
    };
    for (const auto& c : cases) {
        const std::optional<QString> condition = BuildRegistrationCondition(c.filters);
        ASSERT_TRUE(condition) << c.what;
        EXPECT_EQ(condition->toStdString(), std::string(c.condition)) << c.what;
    }
    EXPECT_FALSE(BuildRegistrationCondition({}));
    EXPECT_FALSE(BuildRegistrationCondition({.name = "  ", .document = "  .   .   /    -  "}));
}

TEST(RegistrationCondition, TheLongestConditionsFitTheLimit)
{
    // One-letter words give the most text per typed character; quotes are doubled.
    QString words;
    // Builds "A A … A" of exactly 55 characters, going 1, 3, …, 55, which packs the most LIKE
    // clauses per character.
    while (words.size() + 2 <= 55)
        words += words.isEmpty() ? "A" : " A";
    // The first filter packs in the most words, and the second has the most quotes, each of which
    // is doubled.
    const RegistrationFilters worst[] = {
        {.name = words, .document = QString(18, u'\''), .city = words.left(29), .state = "SP"},
        {.name = QString(55, u'\''),
         .document = QString(18, u'\''),
         .city = QString(30, u'\''),
         .state = "SP"},
    };
    for (const RegistrationFilters& f : worst) {
        const std::optional<QString> condition = BuildRegistrationCondition(f);
        ASSERT_TRUE(condition);
        EXPECT_LE(condition->size(), kMaxConditionLength) << condition->size();
    }
}

TEST(RegistrationCondition, ObsAndQueryEnds)
{
    // The status letter is trimmed, so "I " still maps, and an unknown letter gives an empty text.
    EXPECT_EQ(RegistrationObs("N"), "NEGATIVADO");
    EXPECT_EQ(RegistrationObs("I "), "INATIVO");
    EXPECT_EQ(RegistrationObs("A"), "");

    ServerQueryResult r;
    r.ServerVersion = "1.01.031";
    // Only the version differs between these two results: "1.01.031" is classified as OfferUpdate,
    // and "1.01.030 " as Failed.
    EXPECT_EQ(ClassifyServerQuery(r), ServerQueryEnd::OfferUpdate);
    r.ServerVersion = "1.01.030 ";
    EXPECT_EQ(ClassifyServerQuery(r), ServerQueryEnd::Failed);
    r.MensagemErro = "Falha na conexão ao servidor. Tente novamente";
    // When the server wasn't reached, the generic connection text comes first and the server
    // message is appended on a new line.
    EXPECT_EQ(ServerQueryFailureText(r),
              QString::fromUtf8("Erro na conexão ao servidor. Por favor, tente mais tarde.\n"
                                "Se o erro persistir, entre em contato com nosso suporte.\n"
                                "Falha na conexão ao servidor. Tente novamente"));
    r.ConectouServidor = true;
    r.MensagemErro = "Nenhum retorno recebido do servidor";
    EXPECT_EQ(ClassifyServerQuery(r), ServerQueryEnd::Failed);
    EXPECT_EQ(ServerQueryFailureText(r),
              "Erro ao consultar os clientes: Nenhum retorno recebido do servidor.");
    // Once the registration data was received, the result is Received, even though an error
    // message is set.
    r.RecebeuCadastro = true;
    EXPECT_EQ(ClassifyServerQuery(r), ServerQueryEnd::Received);
}

} // namespace
