#pragma once

#include "store/Database.h"
#include "support/FreshDatabase.h"

#include <QDate>

// A program folder whose DADOS.FRM holds a few customers, their open titles, sales and the user:
//   000123 AUTO PECAS SILVA LTDA   SAO PAULO/SP  Jurídica 98.765.432/0001-98  bought 90 days ago,
//          limit 1000, titles 100,00 (seller 00012) and 50,50 overdue (seller 00013), one of 0,00
//   000000 CLIENTE ZERO            never bought, limit 300, no titles
//   000200 MECANICA D'AVILA        Física 987.654.321-00, seller 00013-MARIA, bought 89 days ago,
//          no limit, one title of 70,00 (seller 00012)
//   000300 RETIFICA CENTRAL        CAMPINAS/SP, bought 200 days ago, blocked (CONCEITO 'N')
// SP is in TB_ESTADO twice (two branches) with the discount 2.
class CustomerFixture
{
public:
    explicit CustomerFixture(const QDate& today = QDate::currentDate());
    QString appDir() const { return m_dir.path(); }
    QString databasePath() const;
    store::Database open();
    void setSupervisor(const QString& flag); // TB_USUARIO.SUPERVISOR of the user 12

    QDate today;

private:
    testsupport::FreshDatabase m_dir;
};
