#include "common/ui/Forms.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TfrmTesteForms : public QWidget
{
    Q_OBJECT
};

class TfrmOutraForms : public QWidget
{
    Q_OBJECT
};

} // namespace

TEST(Forms, FindFormIndexFindsTheNewestOpenFormIgnoringCase)
{
    EXPECT_EQ(FindFormIndex("TfrmTesteForms"), -1);

    auto main = std::make_unique<QWidget>();
    auto* embedded = new TfrmTesteForms; // embedded in the main window, like the side bar's windows
    embedded->setParent(main.get());
    main->show();
    auto second = std::make_unique<TfrmTesteForms>();
    second->show();
    auto other = std::make_unique<TfrmOutraForms>();
    other->show();
    auto plainChild = new QWidget(main.get()); // an ordinary control is not a form
    plainChild->show();

    const QList<QWidget*> forms = OpenForms();
    ASSERT_EQ(forms.size(), 4);
    EXPECT_EQ(forms[0], main.get());
    EXPECT_EQ(forms[1], embedded);
    EXPECT_EQ(FindFormIndex("tfrmtesteforms"), 2);
    EXPECT_EQ(forms[FindFormIndex("TFRMOUTRAFORMS")], other.get());

    second.reset();
    EXPECT_EQ(FindFormIndex("TfrmTesteForms"), 1);
    embedded->hide(); // hidden embedded windows stay open
    EXPECT_EQ(FindFormIndex("TfrmTesteForms"), 1);
    main.reset();
    EXPECT_EQ(FindFormIndex("TfrmTesteForms"), -1);
    EXPECT_EQ(FindFormIndex("QWidget"), -1) << "other.get() is the only form left";
    EXPECT_EQ(OpenForms(), QList<QWidget*>({other.get()}));
}

#include "FormsTest.moc"
