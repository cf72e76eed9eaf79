/*
 * Tests CustomerField, made of a digits-only code box, a search button and a read-only name box
 * that the lookup fills. The Form fixture places the field in an active window together with a
 * second box that takes the focus. Its name lookup records every code it is asked for and knows
 * only "123" and "200". A MessageRecorder member captures the not-found message, so no dialog
 * opens. The tests reach the lookup directly, through focus leaving the code box, through the
 * picker behind the button, and through F5.
 */
#include "common/ui/CustomerField.h"

#include "common/ui/MessageBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window with the field and a second box to move the focus to; the lookup knows two customers.
struct Form
{
    Form()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        field->setDigits(6);
        // The " 200 " case finds a name even though this compares exact text, so the field trims
        // the code before it calls the lookup.
        field->setNameLookup([this](const QString& code) -> std::optional<QString> {
            asked << code;
            if (code == QLatin1String("123"))
                return QStringLiteral("AUTO PECAS SILVA LTDA");
            if (code == QLatin1String("200"))
                return QStringLiteral("MECANICA D'AVILA");
            return std::nullopt;
        });
        window.show();
        window.activateWindow();
        // Focus changes deliver focus events only in an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Focuses with a keyboard reason, types the code, then moves the focus to the other box;
    // leaving the code box is what may trigger a lookup.
    void typeAndLeave(const QString& code)
    {
        field->codeBox()->setFocus(Qt::TabFocusReason);
        field->codeBox()->clear();
        QTest::keyClicks(field->codeBox(), code);
        other->setFocus(Qt::TabFocusReason);
    }

    QWidget window;
    CustomerField* field = new CustomerField(&window);
    QLineEdit* other = new QLineEdit(&window);
    QStringList asked;
    MessageRecorder messages;
};

TEST(CustomerField, HasTheNamedPartsTheWindowsAndTheirTestsFind)
{
    QWidget window;
    auto* field = new CustomerField(&window);
    // Windows and their tests locate the parts by these object names.
    EXPECT_EQ(window.findChild<QLineEdit*>("edCodCliente"), field->codeBox());
    EXPECT_EQ(window.findChild<QPushButton*>("btBuscaCliente"), field->searchButton());
    EXPECT_EQ(window.findChild<QLineEdit*>("edNomeCliente"), field->nameBox());
    EXPECT_EQ(field->searchButton()->text(), "...");
    EXPECT_TRUE(field->nameBox()->isReadOnly());
    EXPECT_EQ(field->nameBox()->focusPolicy(), Qt::NoFocus);
    // The code takes digits only, up to the number given.
    field->setDigits(4);
    // The letter is dropped and input stops at four digits: "12a345" becomes "1234".
    QTest::keyClicks(field->codeBox(), "12a345");
    EXPECT_EQ(field->codeBox()->text(), "1234");
    // Without a picker the button waits for a later version.
    field->setPicker({});
    EXPECT_FALSE(field->searchButton()->isEnabled());
    EXPECT_FALSE(field->searchButton()->toolTip().isEmpty());
}

TEST(CustomerField, LookUpShowsTheNameOrTellsTheCustomerWasNotFound)
{
    Form f;
    const struct
    {
        const char* typed;
        CustomerField::Outcome outcome;
        const char* name;
        QStringList messages;
    } cases[] = {
        {"123", CustomerField::Outcome::Found, "AUTO PECAS SILVA LTDA", {}},
        {" 200 ", CustomerField::Outcome::Found, "MECANICA D'AVILA", {}},
        {"999", CustomerField::Outcome::NotFound, "", {QString::fromUtf8("Cliente não localizado.")}},
        {"", CustomerField::Outcome::Blank, "", {}},
    };
    for (const auto& c : cases) {
        f.messages.clear();
        // The name box is preset so each case proves the name is replaced or cleared, including
        // the Blank case, which asks nothing.
        f.field->nameBox()->setText("OLD NAME");
        f.field->codeBox()->setText(c.typed);
        EXPECT_EQ(f.field->lookUp(), c.outcome) << c.typed;
        EXPECT_EQ(f.field->name(), c.name) << c.typed;
        EXPECT_EQ(f.messages.texts(), c.messages) << c.typed;
    }
    // A code not found gets the focus back, to be typed again.
    f.other->setFocus();
    f.field->codeBox()->setText("999");
    f.field->lookUp();
    EXPECT_TRUE(f.field->codeBox()->hasFocus());
}

TEST(CustomerField, LeavingTheBoxLooksUpOnlyWhenAskedAndAllowed)
{
    Form f;
    // On demand, leaving the box does nothing.
    f.typeAndLeave("123");
    EXPECT_TRUE(f.asked.isEmpty());
    EXPECT_TRUE(f.field->name().isEmpty());

    f.field->setLookUpOn(CustomerField::LookUpOn::FocusChange);
    f.typeAndLeave("123");
    EXPECT_EQ(f.asked, QStringList{"123"});
    EXPECT_EQ(f.field->name(), "AUTO PECAS SILVA LTDA");
    // Entering the box clears the name.
    f.field->codeBox()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(f.field->name().isEmpty());

    // A code not found: one message, though its box takes the focus back and loses it again.
    f.typeAndLeave("777");
    EXPECT_EQ(f.messages.texts(), QStringList{QString::fromUtf8("Cliente não localizado.")});

    // Not while the window says no (a query running).
    f.asked.clear();
    bool allowed = false;
    // The predicate is checked when the box is left; while it is false, the lookup is not even
    // called.
    f.field->setLookUpAllowed([&allowed] { return allowed; });
    f.typeAndLeave("200");
    EXPECT_TRUE(f.asked.isEmpty());
    allowed = true;
    f.typeAndLeave("200");
    EXPECT_EQ(f.asked, QStringList{"200"});
    EXPECT_EQ(f.field->name(), "MECANICA D'AVILA");
}

TEST(CustomerField, APickedCustomerIsWrittenAsTheCallerWants)
{
    const struct
    {
        bool asNumber;
        CustomerField::LookUpOn when;
        LookupChoice choice;
        const char* code;
        const char* name;
        int picked;
    } cases[] = {
        {false, CustomerField::LookUpOn::FocusChange, {123, "000123"}, "000123", "AUTO PECAS SILVA LTDA", 1},
        {true, CustomerField::LookUpOn::Demand, {123, "000123"}, "123", "", 1},
        {true, CustomerField::LookUpOn::FocusChange, {123, "000123"}, "123", "AUTO PECAS SILVA LTDA", 1},
        {false, CustomerField::LookUpOn::FocusChange, {0, "  "}, "5", "", 0}, // nothing chosen
        {true, CustomerField::LookUpOn::Demand, {0, "000000"}, "5", "", 0},
    };
    for (const auto& c : cases) {
        Form f;
        // The stored text "000123" is the same customer as "123" for the lookup.
        f.field->setNameLookup([](const QString& code) -> std::optional<QString> {
            if (code.toInt() == 123)
                return QStringLiteral("AUTO PECAS SILVA LTDA");
            return std::nullopt;
        });
        f.field->setPickedAsNumber(c.asNumber);
        f.field->setLookUpOn(c.when);
        QWidget* anchor = nullptr;
        // Records the anchor passed to the picker; it must be the code box.
        f.field->setPicker([&](QWidget* a) -> std::optional<LookupChoice> {
            anchor = a;
            return c.choice;
        });
        int picked = 0;
        // Counts emissions of picked; it must be emitted once per real choice only.
        QObject::connect(f.field, &CustomerField::picked, [&picked] { ++picked; });
        f.field->codeBox()->setText("5");
        f.field->searchButton()->click();
        EXPECT_EQ(anchor, f.field->codeBox());
        EXPECT_EQ(f.field->code(), c.code) << c.choice.LookupText.toStdString();
        EXPECT_EQ(f.field->name(), c.name) << c.choice.LookupText.toStdString();
        EXPECT_EQ(picked, c.picked) << c.choice.LookupText.toStdString();
    }
}

TEST(CustomerField, ALockedFieldKeepsItsNameAndEnablesTheButtonOnlyWithAPicker)
{
    Form f;
    f.field->codeBox()->setText("123");
    ASSERT_EQ(f.field->lookUp(), CustomerField::Outcome::Found);
    // Locking disables the code box and the button but keeps the name box enabled and its name
    // unchanged.
    f.field->setEditable(false);
    EXPECT_FALSE(f.field->codeBox()->isEnabled());
    EXPECT_FALSE(f.field->searchButton()->isEnabled());
    EXPECT_TRUE(f.field->nameBox()->isEnabled());
    EXPECT_EQ(f.field->name(), "AUTO PECAS SILVA LTDA");
    // Without a picker the button stays disabled when the field is editable again.
    f.field->setEditable(true);
    EXPECT_TRUE(f.field->codeBox()->isEnabled());
    EXPECT_FALSE(f.field->searchButton()->isEnabled());
    f.field->setPicker([](QWidget*) -> std::optional<LookupChoice> { return std::nullopt; });
    // Toggling editability re-evaluates the button now that a picker exists.
    f.field->setEditable(false);
    f.field->setEditable(true);
    EXPECT_TRUE(f.field->searchButton()->isEnabled());
}

TEST(CustomerField, F5InTheCodeBoxOpensThePickerOnce)
{
    Form f;
    int opened = 0;
    f.field->setPicker([&opened](QWidget*) -> std::optional<LookupChoice> {
        ++opened;
        return std::nullopt;
    });
    // Attaching twice must not connect F5 twice; one press opens the picker once.
    f.field->attachPicker();
    f.field->attachPicker(); // a second call changes nothing
    f.field->codeBox()->setFocus();
    QTest::keyClick(f.field->codeBox(), Qt::Key_F5);
    EXPECT_EQ(opened, 1);
    // Tab goes from the code to the button.
    QWidget* next = f.field->codeBox()->nextInFocusChain();
    while (next && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    EXPECT_EQ(next, f.field->searchButton());
}

} // namespace
