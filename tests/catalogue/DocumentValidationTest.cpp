#include "catalogue/TCheckDoc.h"
#include "catalogue/TCheckIE.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

struct DocCase
{
    const char* text;
    bool valid;
};

TEST(DocumentValidation, Cnpj)
{
    const DocCase cases[] = {
        {"98.765.432/0001-98", true},
        {"98765432000198", true},
        {"11.222.333/0001-81", true},
        {"98.765.432/0001-97", false}, // last check digit changed
        {"98.765.432/0001-88", false}, // first check digit changed
        {"98.765.4320001-98", false},  // slash missing: 17 characters
        {"98765432000198 ", false},    // 15 characters
        {"98,765.432/0001-98", false}, // wrong separator
        {"9876543200019", false},
        {"", false},
        // One repeated digit passes the check digits but is no real number.
        {"00.000.000/0000-00", false},
        {"11111111111111", false},
        {"99.999.999/9999-99", false},
        // Alphanumeric: letters in the first twelve places, each worth its code minus 48.
        {"12.ABC.345/01DE-35", true},
        {"12ABC34501DE35", true},
        {"12.ABC.345/01DE-36", false},
        {"12.ABC.345/01DE-45", false},
        {"12.abc.345/01de-35", false}, // letters are upper case
        {"12.ABC.345/01DE-3A", false}, // check digits are digits
        {"12.ÁBC.345/01DE-35", false},
    };
    for (const DocCase& c : cases)
        EXPECT_EQ(ValidateDocument(QString::fromUtf8(c.text), moCNPJ), c.valid) << c.text;
}

TEST(DocumentValidation, Cpf)
{
    const DocCase cases[] = {
        {"987.654.321-00", true},  {"98765432100", true},
        {"529.982.247-25", true},  {"111.444.777-35", true},
        {"987.654.321-01", false}, {"987.654.321-10", false},
        {"987.654.32100", false},  // dash missing
        {"987-654.321.00", false}, // separators in the wrong places
        {"98765432A00", false},    // a letter
        {"ABC.DEF.GHI-00", false}, // letters are for CNPJs only
        {"000.000.000-00", false}, {"11111111111", false},
        {"999.999.999-99", false}, {"", false},
    };
    for (const DocCase& c : cases)
        EXPECT_EQ(ValidateDocument(QString::fromUtf8(c.text), moCPF), c.valid) << c.text;
    // A CNPJ is no CPF and the other way round.
    EXPECT_FALSE(ValidateDocument("98.765.432/0001-98", moCPF));
    EXPECT_FALSE(ValidateDocument("987.654.321-00", moCNPJ));
}

struct IeCase
{
    const char* uf;
    const char* ie;
    bool valid;
};

// Examples published by the state tax offices with their calculation rules, written as they print
// them, then the same numbers with one check digit changed. Where no published example is at hand
// the number was worked out by hand with the state's weights (marked "worked").
TEST(DocumentValidation, StateRegistrationOfEveryState)
{
    const IeCase cases[] = {
        {"AC", "01.004.823/001-12", true},
        {"AC", "01.004.823/001-13", false},
        {"AC", "01.004.823/001-02", false},
        {"AC", "02.004.823/001-12", false}, // must begin with 01
        {"AL", "240000048", true},
        {"AL", "240000049", false},
        {"AL", "24000048", false},    // eight digits: AL takes no filling
        {"AM", "04.123.456-1", true}, // worked
        {"AM", "04.123.456-7", false},
        {"AM", "4123456-1", true}, // eight digits are filled to nine
        {"AP", "030123459", true},
        {"AP", "030123458", false},
        {"AP", "040123459", false},
        {"BA", "123456-63", true},
        {"BA", "612345-57", true},
        {"BA", "1000003-06", true},
        {"BA", "123456-64", false},
        {"BA", "1000003-07", false},
        {"CE", "06000001-5", true},
        {"CE", "06000001-4", false},
        {"DF", "07.300.001/001-09", true},
        {"DF", "07.300.001/001-08", false},
        {"DF", "0730000100109", true},
        {"ES", "99999999-0", true},
        {"ES", "99999999-1", false},
        {"GO", "10.987.654-7", true},
        {"GO", "10.987.654-6", false},
        {"GO", "12.987.654-7", false}, // GO numbers begin with 10, 11 or 15
        {"MA", "12.000.038-5", true},
        {"MA", "12.000.038-6", false},
        {"MG", "062.307.904/0081", true},
        {"MG", "062.307.904/0082", false},
        {"MG", "062.307.904/0091", false},
        {"MS", "28.300.001-5", true}, // worked
        {"MS", "28.300.001-6", false},
        {"MS", "29.300.001-5", false},
        {"MT", "0013000001-9", true},
        {"MT", "0013000001-8", false},
        {"MT", "13000001-9", true}, // filled to eleven
        {"PA", "15-999999-5", true},
        {"PA", "15-999999-4", false},
        {"PB", "06000001-5", true},
        {"PB", "06000001-6", false},
        {"PE", "0321418-40", true},
        {"PE", "0321418-41", false},
        {"PE", "18.1.001.0000004-9", true},
        {"PE", "18.1.001.0000004-8", false},
        {"PI", "19.301.656-7", true},
        {"PI", "19.301.656-8", false},
        {"PR", "123.45678-50", true},
        {"PR", "123.45678-51", false},
        {"PR", "123.45678-40", false},
        {"RJ", "99.999.99-3", true},
        {"RJ", "99.999.99-4", false},
        {"RN", "20.040.040-1", true},
        {"RN", "20.040.040-2", false},
        {"RO", "101.62521-3", true},
        {"RO", "0000000062521-3", true},
        {"RO", "101.62521-4", false},
        {"RO", "62521-3", false}, // RO takes no filling
        {"RR", "24006628-1", true},
        {"RR", "24006628-2", false},
        {"RS", "224/3658792", true},
        {"RS", "224/3658793", false},
        {"SC", "251.040.852", true},
        {"SC", "251.040.853", false},
        {"SE", "27123456-3", true},
        {"SE", "27123456-4", false},
        {"SP", "110.042.490.114", true},
        {"SP", "110.042.490.115", false},
        {"SP", "110.042.491.114", false},
        {"SP", "P-01100424.3/002", true}, // rural producer
        {"SP", "p-01100424.3/002", true},
        {"SP", "P-01100424.4/002", false},
        {"TO", "29.01.022783-6", true},
        {"TO", "29.01.022783-5", false},
        {"TO", "29.04.022783-6", false}, // the kind must be 01, 02, 03 or 99
    };
    QStringList covered;
    for (const IeCase& c : cases) {
        EXPECT_EQ(ValidateStateRegistration(c.ie, c.uf), c.valid) << c.uf << " " << c.ie;
        if (!covered.contains(c.uf))
            covered << c.uf;
    }
    EXPECT_EQ(covered.size(), 27);
}

// Forms issued after the first rules; a wrong check digit stays refused in each.
TEST(DocumentValidation, StateRegistrationsIssuedLater)
{
    const IeCase cases[] = {
        // DF: numbers beginning with 08 besides 07.
        {"DF", "08.034.551/001-07", true},
        {"DF", "0803455100107", true},
        {"DF", "0803455100108", false},
        {"DF", "0803455100117", false},
        {"DF", "0903455100170", false}, // right digits, prefix not issued
        // GO: first pair 20 to 29 besides 10, 11 and 15.
        {"GO", "20.024.521-0", true},
        {"GO", "200024825", true},
        {"GO", "29.000.001-7", true},
        {"GO", "20.024.521-1", false},
        {"GO", "200024826", false},
        {"GO", "19.000.001-5", false},
        {"GO", "30.002.482-7", false},
        // RN: ten digits, weights 10..2 over the first nine, besides the nine-digit form.
        {"RN", "20.0.040.040-0", true},
        {"RN", "2012345670", true},
        {"RN", "20.0.040.040-1", false},
        {"RN", "21.0.040.040-1", false}, // right digit, but RN numbers begin with 20
        {"RN", "20.040.040-1", true},
    };
    for (const IeCase& c : cases)
        EXPECT_EQ(ValidateStateRegistration(c.ie, c.uf), c.valid) << c.uf << " " << c.ie;
}

TEST(DocumentValidation, StateRegistrationScreenAndCleanUp)
{
    const IeCase cases[] = {
        {"SP", "", true},      // no number is no wrong number
        {"MG", " ... ", true}, // only separators
        {"XX", "", true},
        {"SP", "ISENTO", false}, // a word is not a number
        {"SP", "110.042.490.114 A", false},
        {"MG", "P-01100424.3/002", false}, // the producer mark is SP's alone
        {"SP", "01100424P3002", false},    // and only in front
        {"sp", "110.042.490.114", true},   // the state is upper-cased
        {" rs ", "224/3658792", true},
        {"XX", "110.042.490.114", false}, // unknown state
        {"SP", "000000000000", false},
        {"AC", "0100482300112_", true}, // '_' left by an input mask
    };
    for (const IeCase& c : cases)
        EXPECT_EQ(ValidateStateRegistration(c.ie, c.uf), c.valid) << c.uf << " '" << c.ie << "'";
    // Nine ones: one repeated digit, refused by every state.
    for (const char* uf : {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                           "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"})
        EXPECT_FALSE(ValidateStateRegistration("111111111", uf)) << uf;
}

TEST(DocumentValidation, StateMasks)
{
    TCheckIE check;
    EXPECT_EQ(check.GetMask("AC"), "99.999.999/999-99");
    EXPECT_EQ(check.GetMask("df"), "99.999.999/999-99");
    EXPECT_EQ(check.GetMask("RN"), "99.999.999-9");
    EXPECT_EQ(check.GetMask("BA"), "999.999-99");
    EXPECT_EQ(check.GetMask("RR"), "99999999-9");
    EXPECT_EQ(check.GetMask("MG"), "999.999.999/9999");
    EXPECT_EQ(check.GetMask("PE"), "99.9.999.9999999-9");
    EXPECT_EQ(check.GetMask("SP"), "999.999.999.999");
    EXPECT_EQ(check.GetMask("TO"), "99.99.999999-9");
    EXPECT_EQ(check.GetMask(""), "");
    EXPECT_EQ(check.GetMask("XX"), "");
    // Every example above fits its state's mask once the mask's separators are dropped.
    EXPECT_EQ(check.GetMask("PR").count('9'), 10);
    EXPECT_EQ(check.GetMask("MT").count('9'), 11);
    EXPECT_EQ(check.GetMask("RJ").count('9'), 8);
}

} // namespace
