/*
 * Checks the Portuguese dialog captions, the button labels with and without their '&' accelerator,
 * and the button chosen when Escape is pressed. Each test only calls the DialogTexts functions and
 * compares the results, with no shared state.
 */
#include "common/DialogTexts.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

TEST(DialogTexts, CaptionsAndButtonTexts)
{
    EXPECT_EQ(MessageCaption(MessageKind::Information), QString("Informação"));
    EXPECT_EQ(MessageCaption(MessageKind::Error), QString("Erro"));
    EXPECT_EQ(MessageCaption(MessageKind::Warning), QString("Atenção"));
    EXPECT_EQ(MessageCaption(MessageKind::Confirmation), QString("Confirmar"));

    // 0xFFF sets the low twelve bits, so with one bit per button all twelve labels come back, and
    // the expected list fixes the order ButtonsInOrder returns them in.
    const DialogButtons all = DialogButtons::fromInt(0xFFF);
    QStringList texts, plain;
    for (DialogButton b : ButtonsInOrder(all)) {
        texts << ButtonText(b);
        plain << PlainButtonText(b);
    }
    EXPECT_EQ(texts, QStringList({"&Sim", "&Não", "&Ok", "&Cancelar", "&Ajuda", "&Abortar", "&Retornar",
                                  "&Ignorar", "&Todos", "Não &para todos", "Sim para &todos", "&Fechar"}));
    // mid(2, 4) takes the third to sixth labels, Ok to Abortar, to show that the plain form drops
    // the '&'.
    EXPECT_EQ(plain.mid(2, 4), QStringList({"Ok", "Cancelar", "Ajuda", "Abortar"}));
    EXPECT_EQ(HelpUnavailableText(), QString("Ajuda não disponível"));
    EXPECT_EQ(ButtonText(DialogButton::None), QString());
}

TEST(DialogTexts, EscapeAnswer)
{
    using B = DialogButton;
    // The expected picks are Cancel when it is offered, otherwise No, otherwise the single button.
    // Abort is chosen before Retry, and an empty set gives None.
    EXPECT_EQ(EscapeAnswer(B::Yes | B::No | B::Cancel), B::Cancel);
    EXPECT_EQ(EscapeAnswer(B::Yes | B::No), B::No);
    EXPECT_EQ(EscapeAnswer(B::Ok), B::Ok);
    EXPECT_EQ(EscapeAnswer(B::Abort | B::Retry | B::Ignore), B::Abort);
    EXPECT_EQ(EscapeAnswer(B::Retry | B::Ignore), B::Retry);
    EXPECT_EQ(EscapeAnswer({}), B::None);
}
