#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Program version, compared with the version the server expects.
inline constexpr const char* kProgramVersion = "1.01.030";

// True when version names this program's version (blanks around it ignored).
bool IsProgramVersion(const QString& version);
// True when the server names a version to install: not blank and not this program's.
bool ServerExpectsOtherVersion(const QString& serverVersion);

// Fixed key of the text cipher for stored passwords and the server's connection data.
inline constexpr const char* kCipherKey = "804263";

// The kind of client named in server calls.
struct TTipoSistema
{
    QString NomeLongo = QStringLiteral("VENDEDOR");
    QString NomeCurto = QStringLiteral("V");
};

// Photo-list page layouts: four columns by five lines, five columns by seven lines.
enum class TModeloLista
{
    tml4C5L,
    tml5C7L
};

struct TTipoLista
{
    TModeloLista ModeloLista = TModeloLista::tml4C5L;
    QString TituloLista;
    bool ImprimirPreco = false;
    bool GerarLista = false;
};

// The 27 state abbreviations in the program's fixed (not alphabetical) order.
const QStringList& StateCodes();

// Folder names below AppDir.
inline constexpr const char* kImagesFolder = "Imagens";
inline constexpr const char* kPdfFolder = "PDF";
inline constexpr const char* kBoletosFolder = "Boletos";
inline constexpr const char* kDatabaseFileName = "DADOS.FRM";
inline constexpr const char* kSettingsFileName = "Representante.Ini";

// The company's switches of TB_EMPRESA that the program keeps in its context. The member defaults
// are those of a missing row, stated here once: store::CompanySettings (what is read from the row)
// and AppContext (what the program runs with) both hold them.
struct CompanyOptions
{
    bool ValidaEntradaFlag = false;
    bool UsaAdicionalEstadoFlag = false;
    QString MostraEstoqueReal = QStringLiteral("S"); // the text as stored ("S", "N", "M", ...)
    bool DescontoPromocaoFlag = false;
    bool PrazoLivreFlag = true;
    int ProductCodeLength = 20;
    int RoundingDecimals = 2;
    int AccessLimit = 15;
    bool ShowInactiveCustomers = false;
    quint8 OrderLayout = 0;
};

// The one process-wide record of the program's state. Each field has a single writer
// (start-up, login, synchronisation or the window that shares a choice); the rest only read it.
// The company's switches (CompanyOptions) come from TB_EMPRESA (defaults apply without a row).
struct AppContext : CompanyOptions
{
    // Paths and machine, set at start.
    QString AppDir;    // with a trailing separator
    QString ImagesDir; // AppDir + "Imagens/"
    QString PdfDir;    // AppDir + "PDF/"
    QString ImageExtension = QStringLiteral(".jpg");
    QString ComputerName;
    QString LocalAddress; // always empty
    QString PublicAddress;
    QString WindowsUser;
    QString WindowsDomain;
    TTipoSistema SystemType;

    // Representative, from TB_USUARIO.
    double SellerCode = 0;
    QString SellerName;
    QString Login;
    QString Password;
    QString LastUpdate;
    double PricePercentage = 0;

    // Company texts, from TB_EMPRESA (kept as they were without a row).
    QString CompanyAddressLine;
    QString CompanyContactLine;

    // Server session.
    int PreferredServer = 1;
    bool LoginConfirmed = false;
    QString LoginError;
    QString ServerVersion;
    QString SalesMessage;
    QString OffersLink;
    QString EraseNotebookData;
    int CompanyCounter = 0;

    // Choices between windows are not kept here: a picker returns its choice to its caller
    // (common/ui/Picker.h: LookupChoice with LookupCode/LookupText, a TTipoLista, a payment term).
    bool ItemEditGuard = false;
    std::int64_t LastTransmittedOrderNumber = 0;
    bool ImagesUpdateRunning = false;
    bool OpenOrdersUpdateRunning = false;

    // Sets AppDir and the folders below it from a folder path.
    void SetAppDir(const QString& folder);
    QString DatabasePath() const;
    QString SettingsPath() const;
};

// What the server check (VerificaServidor) and the login write into the context. A worker runs
// the check on its own copy of the context and hands these back to the UI thread.
struct ServerSession
{
    int PreferredServer = 1;
    bool LoginConfirmed = false;
    QString ServerVersion;
    QString SalesMessage;
    QString EraseNotebookData;
    int CompanyCounter = 0;
    bool ShowInactiveCustomers = false; // the check clears it; the company settings set it again

    static ServerSession Of(const AppContext& context);
    void ApplyTo(AppContext& context) const;
};

// The single instance of the process.
AppContext& App();
