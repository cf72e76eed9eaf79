// repcli messages: the conversations with the company, after the exchange the communications
// window runs; --send first writes a new message.

#include "Command.h"
#include "common/AppContext.h"
#include "common/Platform.h"
#include "communications/Communications.h"
#include "communications/TAtualizaComunicacao.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "store/LocalDatabase.h"
#include "store/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

// The usage text begins with two spaces so it lines up in the general help; the usage error below
// drops only the first of them, giving "uso: repcli messages ...".
const char kMessagesUsage[] = "  repcli messages --app-dir PASTA [--send TEXTO [--subject ASSUNTO]]";

// Subjects longer than this are cut rather than refused, while text longer than kTextLength is
// refused outright.
constexpr int kSubjectLength = 40;
constexpr int kTextLength = 255;

// Writes the message to repcli's error stream and hands back exit status 1, so every refusal can
// be a single return.
int fail(const QString& message)
{
    repcli::err() << message << Qt::endl;
    return 1;
}

// Turns newlines, carriage returns and tabs into spaces so that a message body stays on its own
// tab-separated output line.
QString oneLine(QString text)
{
    return text.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
}

int runMessages(const QStringList& args)
{
    const repcli::Options options(args);
    // The folder falls back to the REP_APP_DIR environment variable when --app-dir is absent.
    const QString dir = options.value(QStringLiteral("app-dir"), qEnvironmentVariable("REP_APP_DIR"));
    const bool send = options.has(QStringLiteral("send"));
    const QString text = options.value(QStringLiteral("send")).trimmed();
    // Usage errors are stray positional words, no folder, a --send whose text is empty after
    // trimming, and --subject given without --send.
    if (!options.positional().isEmpty() || dir.isEmpty() || (send && text.isEmpty()) ||
        (options.has(QStringLiteral("subject")) && !send))
        return repcli::usageError(QStringLiteral("uso:%1").arg(QLatin1StringView(kMessagesUsage).mid(1)));
    // The length is measured after trimming and before the database is touched, so a 256-character
    // message is refused with nothing written.
    if (text.size() > kTextLength)
        return fail(QStringLiteral("A mensagem tem no máximo %1 caracteres.").arg(kTextLength));
    // Hides info messages of the rep.server and rep.sync categories, and warnings of rep.sync,
    // while the exchange runs.
    QLoggingCategory::setFilterRules(
        QStringLiteral("rep.server.info=false\nrep.sync.info=false\nrep.sync.warning=false"));
    AppContext app;
    app.SetAppDir(dir);
    // An absent data file is refused here, before a connection is opened on its path.
    if (!QFileInfo::exists(app.DatabasePath()))
        return fail("Arquivo de dados não encontrado: " + QDir::toNativeSeparators(app.DatabasePath()));
    store::Database db = store::OpenConnection(app.DatabasePath());
    const store::UserRow user = store::ReadUserRow(db);
    if (!user.exists)
        return fail(QStringLiteral("Nenhum usuário na base de dados: entre no sistema uma vez."));
    // Loads the stored user into the application context before the exchange and the listing below
    // read from it.
    store::ApplyUserRow(user, app);

    if (send) {
        // Without --subject the text itself becomes the subject. It is trimmed, cut to 40
        // characters, uppercased and trimmed again, because the cut can end on a space. For
        // example, "  pedido 12 atrasado " gives "PEDIDO 12 ATRASADO".
        const QString subject =
            options.value(QStringLiteral("subject"), text).trimmed().left(kSubjectLength).toUpper().trimmed();
        const QDateTime now = QDateTime::currentDateTime();
        // Only one message per subject and day: the check uses today's date as dd/MM/yyyy and the
        // final uppercased subject.
        if (communications::SubjectTakenOn(db, now.toString(QStringLiteral("dd/MM/yyyy")), subject))
            return fail(QString::fromUtf8("Já existe uma mensagem sobre esse assunto nessa data."));
        if (const auto written = communications::NovaMensagem(db, subject, text, now);
            !written.error.isEmpty())
            return fail(written.error);
    }

    int rc = 0;
    // With no connection the exchange is skipped, but the local conversations are still listed and
    // the exit status becomes 1.
    if (!IsInternetConnected()) {
        repcli::err() << QString::fromUtf8(
                             "Necessário conexão com a internet para realizar a atualização dos dados.")
                      << Qt::endl;
        rc = 1;
    } else {
        TClientModule server(LoadServerEndpoints(app.AppDir));
        const TAtualizaComunicacao::Result result = TAtualizaComunicacao::Execute(db, server, app);
        // A message made only of whitespace counts as no error.
        if (!result.MensagemErro.trimmed().isEmpty()) {
            repcli::err() << result.MensagemErro << Qt::endl;
            rc = 1;
        }
    }

    QTextStream& out = repcli::out();
    const auto conversations = communications::qrComunicador(db, communications::OpenConditionLine());
    if (!conversations.error.isEmpty())
        return fail(conversations.error);
    for (const communications::Conversation& conversation : conversations.rows) {
        out << "# " << conversation.ASSUNTO << '\t' << conversation.DATA << '\t' << conversation.HORA << '\t'
            << conversation.Interacoes << " mensagens\n";
        const auto messages =
            communications::qrComunicadorMensagens(db, conversation.DATA, conversation.ASSUNTO);
        if (!messages.error.isEmpty())
            return fail(messages.error);
        for (const communications::Message& message : messages.rows)
            out << message.ID << '\t' << message.TIPO << '\t' << message.STATUS << '\t'
                << (message.isAnswer() ? message.USUARIO_RETORNO : app.SellerName) << '\t'
                << message.DATA_ENVIO << '\t' << message.HORA_ENVIO << '\t' << oneLine(message.OBSERVACOES)
                << '\n';
    }
    out.flush();
    // Status 1 here means the listing printed but the exchange failed or could not run.
    return rc;
}

const repcli::Registration messages{{"messages", kMessagesUsage, runMessages}};

} // namespace
