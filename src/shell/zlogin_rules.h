#pragma once
#include <QString>
#include <memory>

#include "data/client/dbclient.h"

// What the login needs and does, without any window: read the local files,
// ask the server, fill the session values. Failures throw zsub::UserError
// with the message to show; a program version that does not match throws
// VersionMismatch after its message has been shown, and the program ends.
class TLoginRules {
 public:
  struct VersionMismatch {};

  // The contact text every login error ends with.
  static const QString Contact;

  TLoginRules();
  ~TLoginRules();

  // kvclientinfo.ini, section "SYS".
  static QString CustomerName();
  static QString MailboxSubject();  // "N", upper case, "DEVODO" when missing

  // default.ini of the per-port work folder.
  struct Defaults {
    QString server;   // "Server": text of the server choice
    QString port;     // "Port": index of the port entry (text)
    QString userId;   // "User ID"
  };
  static Defaults ReadDefaults(const QString& port);
  static const char* const WorkstationKey;  // "WorkStation ID"

  // Port text of a port-list entry: up to " - ".
  static QString PortOf(const QString& portEntry);

  struct Input {
    QString serverChoice;  // "Local PC", "Auto Connect Server" or an address
    QString portEntry;     // e.g. "5001 - Vantiro"
    int portIndex = 0;
    QString userId;        // as typed (the box forces upper case)
    QString password;
  };
  // Steps up to creating the work tables. On success the session values are
  // filled and the data modules point at the server.
  void Login(const Input& in);

  // Server discovery through the POP3 mailbox (see Pop3Settings); any failure
  // gives the local machine's name.
  static QString DiscoverServer();

  // The application server this workstation's kvclientinfo.ini names: [SYS]
  // SRVHOST (an address), else "Auto Connect Server" when its [POP3] section
  // can discover one; empty when it names none.
  static QString NamedServer();
  // A workstation of an office: no database in the program folder, and its
  // settings name a server. It starts without the embedded server, and the
  // login connects to the named one.
  static bool WorkstationOnly();

  TdbOClientConnection* LoginConnection() { return connection_.get(); }
  int FailedLoginLimit() const { return maxTry_; }

 private:
  std::unique_ptr<TdbOClientConnection> connection_;
  std::unique_ptr<TdbOClientDataset> query_;
  int maxTry_ = 0;
};
