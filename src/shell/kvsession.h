#pragma once
#include <QHostInfo>
#include <QObject>
#include <QString>


// What a list or entry window is doing.
enum class Tdostatus { doNone, doHelp, doInsert, doEdit, doDel, doChgStatus, doView, doCopy, doPrint };

// The session values: who is logged in, which server, company and report
// settings, and the rights of the program being opened. One instance lives on
// the application data module (Tdm_master1::MLglobal1), which attaches it
// here; everything else reads it through MLglobal(). A setter stores a value
// only when it differs from the one held; nothing is notified.
#define KV_GLOBAL(Type, Name, Init)               \
 public:                                          \
  const Type& Name() const { return m_##Name; }   \
  void set##Name(const Type& v) {                 \
    if (!(m_##Name == v)) m_##Name = v;           \
  }                                               \
                                                  \
 private:                                         \
  Type m_##Name = Init;

class TMLglobal : public QObject {
  Q_OBJECT
 public:
  explicit TMLglobal(QObject* parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("MLglobal1")); }

  KV_GLOBAL(QString, Server1, QStringLiteral("192.168.0.1"))
  KV_GLOBAL(QString, Server2, QStringLiteral("192.168.0.2"))
  KV_GLOBAL(QString, ServerTesting, QStringLiteral("kelvora-testing"))
  KV_GLOBAL(QString, ServerLocal, QStringLiteral("localhost"))
  KV_GLOBAL(QString, ServerIp, QString())
  KV_GLOBAL(QString, ServerPort, QString())
  KV_GLOBAL(QString, ServerDatabase, QStringLiteral("INTERBASE"))
  KV_GLOBAL(QString, UserCode, QString())
  KV_GLOBAL(QString, UserTypeNo, QString())
  KV_GLOBAL(int, UserLevel, 0)
  KV_GLOBAL(QString, UserSection, QString())
  KV_GLOBAL(bool, UserLevelHierarchy, false)
  KV_GLOBAL(QString, WorkStationID, QString())
  KV_GLOBAL(QString, SessionID, QString())
  KV_GLOBAL(bool, LoadAllRecordOverride, false)
  KV_GLOBAL(QString, FtpPath, QString())
  KV_GLOBAL(QString, CompAliasName, QString())
  KV_GLOBAL(QString, CompName, QString())
  KV_GLOBAL(QString, CompCur, QString())
  KV_GLOBAL(QString, CompPfx, QString())
  KV_GLOBAL(int, CompFiscalMon, 0)
  KV_GLOBAL(bool, LanguageIsInstalled, true)
  KV_GLOBAL(QString, CompVersionNo, QString())
  KV_GLOBAL(bool, RptDirectOutput, false)
  KV_GLOBAL(int, RptOutputTo, 0)
  KV_GLOBAL(QString, RptDateFormat, QString())
  KV_GLOBAL(int, RptTopMargin, 0)
  KV_GLOBAL(bool, RptPrtCoName, false)
  KV_GLOBAL(QString, RptParm, QString())
  KV_GLOBAL(QString, RptTempPath, QString())
  KV_GLOBAL(QString, RptOutputPath, QString())
  KV_GLOBAL(QString, RptPrintDocOption, QString())
  KV_GLOBAL(Tdostatus, PgmMasterStatus, Tdostatus::doNone)
  KV_GLOBAL(Tdostatus, PgmDetailStatus, Tdostatus::doNone)
  KV_GLOBAL(QString, PgmLastAccesskey, QString())
  KV_GLOBAL(QString, PgmDocType, QString())
  KV_GLOBAL(QString, PgmDocPfx, QString())
  KV_GLOBAL(QString, PgmDocDate, QString())
  KV_GLOBAL(bool, PgmAllowChgDocNo, false)
  KV_GLOBAL(bool, PgmCheckPeriodDate, false)
  KV_GLOBAL(QString, PgmFunkey, QString())
  KV_GLOBAL(QString, PgmFunList, QString())
  KV_GLOBAL(QString, PgmParameter, QString())
  KV_GLOBAL(QString, PgmInCopyMode, QString())
  KV_GLOBAL(bool, RateAccountControl, false)
  KV_GLOBAL(bool, RateOtherControl, false)
};

#undef KV_GLOBAL

namespace kvsession {
// The application data module hands over its values and session language;
// Detach forgets them again when they are its own.
void Attach(TMLglobal* global, const QString* language);
void Detach(TMLglobal* global);
}  // namespace kvsession

// The session values. A process without the data module (tools, some tests)
// still gets a usable set of start values.
TMLglobal& MLglobal();
// "C" Chinese (also without a data module), "E" English.
QString SessionLanguage();
inline bool IsEnglish() { return SessionLanguage() == QLatin1String("E"); }
