/*
 * Tests ShowMessage three ways: against real modal QMessageBox dialogs, against stacked
 * MessageRecorder objects, and from worker threads. DialogDriver polls every 10 ms for the active
 * modal widget. When that widget is a visible QMessageBox, it takes the next Step in order, checks
 * the caption, text and button labels, and runs the step's action. Click builds an action that
 * presses the button with a given label. If no button has that label, Click fails the test and
 * rejects the box, so the modal loop still ends.
 */
#include "common/ui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

// What a test sees of one real message box and what it does with it.
struct Step
{
    QString caption;
    QString text;
    QStringList buttons;
    std::function<void(QMessageBox*)> act;
};

// Plays the steps against the modal boxes as they appear; returns the unplayed count.
class DialogDriver
{
public:
    explicit DialogDriver(QList<Step> steps) : m_steps(std::move(steps))
    {
        // The timer fires inside the modal loops that ShowMessage runs, which is how it reaches
        // each box.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(10);
    }
    qsizetype remaining() const { return m_steps.size(); }

private:
    void tick()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Waits until a visible box appears; any box after the steps run out is left alone.
        if (!box || !box->isVisible() || m_steps.isEmpty())
            return;
        const Step step = m_steps.takeFirst();
        EXPECT_EQ(box->windowTitle().toStdString(), step.caption.toStdString());
        EXPECT_EQ(box->text().toStdString(), step.text.toStdString());
        QStringList shown;
        for (QAbstractButton* b : box->buttons())
            shown << b->text();
        // Joining with '|' compares both the labels and their order in one message.
        EXPECT_EQ(shown.join('|').toStdString(), step.buttons.join('|').toStdString());
        step.act(box);
    }

    QList<Step> m_steps;
    QTimer m_timer;
};

std::function<void(QMessageBox*)> Click(const QString& text)
{
    return [text](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == text)
                return b->click();
        ADD_FAILURE() << "no button " << text.toStdString();
        box->reject();
    };
}

} // namespace

TEST(MessageBox, RealDialogShowsPortugueseTextsAndReturnsTheButton)
{
    // Pressing Help shows an information box and then the same confirmation again, so three calls
    // consume five steps.
    DialogDriver driver({{"Confirmar", "Excluir o pedido?", {"&Sim", "&Não", "&Ajuda"}, Click("&Ajuda")},
                         {"Informação", "Ajuda não disponível", {"&Ok"}, Click("&Ok")},
                         {"Confirmar", "Excluir o pedido?", {"&Sim", "&Não", "&Ajuda"}, Click("&Não")},
                         {"Atenção",
                          "Continuar?",
                          {"&Sim", "&Não", "&Cancelar"},
                          [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }},
                         {"Erro", "Falhou", {"&Ok"}, Click("&Ok")}});
    using B = DialogButton;
    EXPECT_EQ(ShowMessage(MessageKind::Confirmation, "Excluir o pedido?", B::Yes | B::No | B::Help), B::No);
    // Escape returns Cancel when Cancel is offered.
    EXPECT_EQ(ShowMessage(MessageKind::Warning, "Continuar?", B::Yes | B::No | B::Cancel), B::Cancel);
    // With no buttons given, the box offers only Ok and returns it.
    EXPECT_EQ(ShowMessage(MessageKind::Error, "Falhou", {}), B::Ok);
    EXPECT_EQ(driver.remaining(), 0);
}

TEST(MessageBox, RecorderInterceptsAndAnswers)
{
    using B = DialogButton;
    // Recorders stack, and only the innermost one answers and records.
    MessageRecorder outer(B::Yes);
    {
        MessageRecorder recorder(B::No);
        // Queued answers come first, in order. The queued Cancel is not offered for "b", which
        // still gets Yes rather than the default No; "c" gets the default once the queue is empty.
        recorder.queueAnswers({B::Yes, B::Cancel});
        EXPECT_EQ(ShowMessage(MessageKind::Confirmation, "a", B::Yes | B::No), B::Yes);
        EXPECT_EQ(ShowMessage(MessageKind::Confirmation, "b", B::Yes | B::No), B::Yes); // Cancel not offered
        EXPECT_EQ(ShowMessage(MessageKind::Confirmation, "c", B::Yes | B::No), B::No);
        EXPECT_EQ(ShowMessage(MessageKind::Information, "d"), B::Ok);
        EXPECT_EQ(recorder.texts(), QStringList({"a", "b", "c", "d"}));
        EXPECT_EQ(recorder.messages().last().kind, MessageKind::Information);
        EXPECT_EQ(recorder.messages().last().buttons, DialogButtons(B::Ok));
    }
    // The outer recorder is back in charge once the inner one is gone.
    EXPECT_EQ(ShowMessage(MessageKind::Confirmation, "e", B::Yes | B::No), B::Yes);
    EXPECT_EQ(outer.texts(), QStringList({"e"}));
}

TEST(MessageBox, WorkerThreadNeverOpensADialog)
{
    using B = DialogButton;
    B answer = B::None;
    // Off the UI thread, no dialog opens and the call returns No, so a worker never blocks on the
    // user.
    std::thread worker([&] { answer = ShowMessage(MessageKind::Confirmation, "No worker", B::Yes | B::No); });
    worker.join();
    EXPECT_EQ(answer, B::No);

    // Nor does a test's recorder answer it there: the recorder is the UI thread's.
    MessageRecorder recorder(B::Yes);
    // The UI thread's recorder is not consulted off that thread: the answer is No, not Yes, and
    // nothing is recorded.
    std::thread second([&] { answer = ShowMessage(MessageKind::Confirmation, "No worker", B::Yes | B::No); });
    second.join();
    EXPECT_EQ(answer, B::No);
    EXPECT_TRUE(recorder.messages().isEmpty());
}
