/*
 * Shows the user how a server call ended, as ClassifyServerQuery classifies it: an optional note
 * on success, the update notice followed by openUpdate, or the failure text built from `failed`.
 */
#include "agenda/ui/AgendaServices.h"

#include "common/ui/MessageBox.h"
#include "server/ServerQuery.h"

void ShowServerEnd(QWidget* parent, const ServerQueryResult& result, const QString& failed,
                   const QString& received, const std::function<void(QWidget* parent)>& openUpdate)
{
    switch (ClassifyServerQuery(result)) {
    case ServerQueryEnd::Received:
        // An empty `received` text makes success silent; the agenda search passes it that way.
        if (!received.isEmpty())
            ShowMessage(MessageKind::Information, received, DialogButton::Ok, parent);
        break;
    case ServerQueryEnd::OfferUpdate:
        ShowMessage(MessageKind::Information, QString::fromUtf8(kUpdateAvailableText), DialogButton::Ok,
                    parent);
        if (openUpdate)
            openUpdate(parent);
        break;
    case ServerQueryEnd::Failed:
        ShowMessage(MessageKind::Error, ServerQueryFailureText(result, failed), DialogButton::Ok, parent);
        break;
    }
}
