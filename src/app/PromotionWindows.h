#pragma once

#include <QtGlobal>

class QWidget;
class TfrmPrincipal;
namespace store {
class Database;
}

// " Montagem Promoções" joins the main window's side bar.
void RegisterPromotionWindows(TfrmPrincipal& main, store::Database& db);

// The promotion assembly in front, on the promotion of that id.
void AbrePromocao(TfrmPrincipal& main, qint64 promotionId);
