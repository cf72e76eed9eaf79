/*
 * Loads the overdue titles the current user may see and opens them in a report preview.
 */
#include "OverdueTitles.h"

#include "ReportPreview.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "reports/TitulosEmAbertoReport.h"
#include "store/Settings.h"

#include <QDate>

namespace reports {

void ShowOverdueTitlesReport(store::Database& db, QWidget* parent)
{
    ReportDocument document;
    try {
        // The user row's supervisor field and the app's seller code decide whose titles are
        // included.
        const QString supervisor = store::ReadUserRow(db).supervisor;
        const store::OpenTitleRows titles =
            store::LoadOpenTitles(db, OverdueTitlesQuery(supervisor, App().SellerCode), QDate::currentDate());
        document = TitulosEmAbertoReport(titles, ReportCompany::FromApp(App()));
    } catch (const store::DbError& e) {
        ShowMessage(MessageKind::Error,
                    QStringLiteral("Erro na consulta dos títulos em atraso: ") + e.message(),
                    DialogButton::Ok, parent);
        return;
    }
    PreviewReport(document, parent);
}

} // namespace reports
