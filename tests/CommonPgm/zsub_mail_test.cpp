/*
 * Drives the report-mail functions against a local SMTP listener and a test database session,
 * checking what reaches the wire and which message box the user sees. Each case fills the SETUP
 * table with server, port and account and records message boxes. Where the recipient is asked for,
 * a UI is installed that gives the answer. SendReportMail asks for the recipient, while
 * SendReportMailTo takes it as an argument. smtp.finish() then yields the commands and the DATA
 * text the listener received.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

#include "CommonPgm/zsub.h"
#include "CommonPgm/zsub_error.h"
#include "CommonPgm/kvui.h"
#include "kvsession.h"
#include "smtplistener.h"

using namespace zsub;

namespace {

// Collects every text sent to the message-box hook while the object lives. The hook returns 0 each
// time, so no real box appears and the sequence of messages can be compared.
struct Boxes {
  QStringList texts;
  ScopedShowMsgHook hook{[this](const QString& t, int) {
    texts << t;
    return 0;
  }};
};

// Answers the recipient prompt with the given text; std::nullopt plays a cancelled prompt.
class RecipientAnswer : public kvui::RecordingUi {
 public:
  explicit RecipientAnswer(std::optional<QString> answer) {
    onAskText = [answer] { return answer; };
  }
};

// Updates every SETUP row with the given server, port and account, plus a fixed sender name and
// address. The values are pasted straight into the SQL text.
void SetSmtp(KvTestSession& s, const QString& server, int port, const QString& account) {
  s.exec(QStringLiteral("update SETUP set SMTPSERVER = '%1', SMTPPORT = %2, USERACCOUNT = '%3', "
                        "USERNAME = 'Report Desk', USEREMAILADDRESS = 'reports@example.com'")
             .arg(server)
             .arg(port)
             .arg(account));
}

// Finds a free local port by binding to it, starting at a random point from 20000 to 29999, then
// releases it. If no port up to 32767 binds, serverPort() gives 0.
quint16 ClosedPort() {
  QTcpServer probe;
  for (quint16 p = 20000 + quint16(QRandomGenerator::global()->bounded(10000)); p < 32768; ++p)
    if (probe.listen(QHostAddress::LocalHost, p)) break;
  const quint16 p = probe.serverPort();
  probe.close();
  return p;
}

}  // namespace

TEST(ReportMail, SendsSenderRecipientSubjectBodyAndAttachment) {
  KvTestSession s;
  SmtpListener smtp;
  SetSmtp(s, "127.0.0.1", smtp.port(), "reports");
  const QString file = s.workFolder() + "/sales.raf";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("monthly sales archive");
  f.close();

  Boxes boxes;
  RecipientAnswer to(QString("boss@example.com"));
  // The subject carries a CRLF followed by a Bcc line, the body arrives as two lines, and the file
  // is the only attachment.
  SendReportMail("Monthly report\r\nBcc: spy@example.com", {"Dear boss,", "the report is attached."}, {file});
  const SmtpCapture c = smtp.finish();

  EXPECT_EQ(boxes.texts, QStringList({"Email is sent with success."}));
  EXPECT_TRUE(c.commands.contains("MAIL FROM:<reports@example.com>")) << c.commands.join('|').toStdString();
  EXPECT_TRUE(c.commands.contains("RCPT TO:<boss@example.com>"));
  // Exactly one RCPT command is expected, so the Bcc text in the subject must not add a recipient.
  EXPECT_EQ(
      std::count_if(c.commands.begin(), c.commands.end(), [](const QByteArray& x) { return x.startsWith("RCPT"); }), 1);
  const QString data = QString::fromUtf8(c.data);
  EXPECT_TRUE(data.contains("\r\nFrom: \"Report Desk\" <reports@example.com>")) << data.toStdString();
  EXPECT_TRUE(data.contains("\r\nTo: <boss@example.com>"));
  // A line break in the subject cannot open a header of its own.
  EXPECT_TRUE(data.contains("\r\nSubject: Monthly report  Bcc: spy@example.com\r\n"));
  EXPECT_FALSE(data.contains("\r\nBcc:"));
  EXPECT_TRUE(data.contains("Dear boss,\r\nthe report is attached."));
  EXPECT_TRUE(data.contains("filename=\"sales.raf\""));
  // The attachment travels base64 encoded, so the file's text is searched for in that form.
  EXPECT_TRUE(data.contains(QByteArray("monthly sales archive").toBase64()));
}

TEST(ReportMail, ChineseSubjectIsEncoded) {
  KvTestSession s;
  SmtpListener smtp;
  SetSmtp(s, "127.0.0.1", smtp.port(), "reports");
  Boxes boxes;
  SendReportMailTo("boss@example.com", "销售报表", {"见附件"}, {});
  const QByteArray data = smtp.finish().data;
  EXPECT_EQ(boxes.texts, QStringList({"Email is sent with success."}));
  // A subject outside ASCII is sent as an RFC 2047 encoded word: its UTF-8 bytes in base64 between
  // =?UTF-8?B? and ?=.
  EXPECT_TRUE(data.contains("Subject: =?UTF-8?B?" + QString("销售报表").toUtf8().toBase64() + "?="))
      << data.toStdString();
}

TEST(ReportMail, SetupProblemsAndCancel) {
  KvTestSession s;
  Boxes boxes;
  // Runs f and returns the text of any UserError it throws, or an empty string when it finishes
  // without one.
  auto error = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const UserError& e) {
      return e.text();
    }
    return QString();
  };
  {
    // Cancel and an empty answer end quietly, before the setup is read.
    s.exec("delete from SETUP");
    RecipientAnswer cancel(std::nullopt);
    EXPECT_EQ(error([] { SendReportMail("s", {}, {}); }), "");
    RecipientAnswer blank(QString("  "));
    EXPECT_EQ(error([] { SendReportMail("s", {}, {}); }), "");
  }
  RecipientAnswer to(QString("boss@example.com"));
  // Once a recipient is given, an empty SETUP table raises a UserError instead of showing a box.
  EXPECT_EQ(error([] { SendReportMail("s", {}, {}); }), "Error: Table setup is no record, consult Administrator");
  s.exec("insert into SETUP (SEQNO, SMTPSERVER, SMTPPORT, USERACCOUNT) values (1, 'mail.example.com', 25, '')");
  // An empty account, a zero port and a null server each count as an incomplete setup.
  EXPECT_EQ(error([] { SendReportMail("s", {}, {}); }), "Error: SMTP setup is not completed");
  s.exec("update SETUP set USERACCOUNT = 'reports', SMTPPORT = 0");
  EXPECT_EQ(error([] { SendReportMail("s", {}, {}); }), "Error: SMTP setup is not completed");
  s.exec("update SETUP set SMTPPORT = 25, SMTPSERVER = null");
  EXPECT_EQ(error([] { SendReportMail("s", {}, {}); }), "Error: SMTP setup is not completed");
  // Setup problems are thrown, not shown, so no box was recorded.
  EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST(ReportMail, FailuresAreReportedAsFailures) {
  KvTestSession s;
  Boxes boxes;
  const QString failed = "Email is sent with failure, pls. check the setup parameters.";
  // Nothing listens on the released port, so the connection fails and only the failure box
  // appears.
  SetSmtp(s, "127.0.0.1", ClosedPort(), "reports");
  SendReportMailTo("boss@example.com", "s", {}, {});
  EXPECT_EQ(boxes.texts, QStringList({failed}));

  // An address that would smuggle a second recipient is refused outright.
  SendReportMailTo("boss@example.com>\r\nRCPT TO:<spy@example.com", "s", {}, {});
  // A missing attachment is a failure, not a mail without it.
  SendReportMailTo("boss@example.com", "s", {}, {s.workFolder() + "/none.raf"});
  // Each of the three attempts ends in the same failure box, and none of them throws.
  EXPECT_EQ(boxes.texts, QStringList({failed, failed, failed}));
}

TEST(ReportMail, PasswordNeverTravelsUnencrypted) {
  KvTestSession s;
  // The password comes from the environment. Because the listener never offers STARTTLS, sending
  // must stop before AUTH and before any DATA, and report failure.
  SmtpListener smtp;  // offers no STARTTLS
  SetSmtp(s, "127.0.0.1", smtp.port(), "reports");
  qputenv("KELVORA_SMTP_PASSWORD", "s3cret-pw");
  Boxes boxes;
  SendReportMailTo("boss@example.com", "s", {"body"}, {});
  qunsetenv("KELVORA_SMTP_PASSWORD");
  const SmtpCapture c = smtp.finish();
  EXPECT_EQ(boxes.texts, QStringList({"Email is sent with failure, pls. check the setup parameters."}));
  EXPECT_FALSE(c.commands.join(' ').contains("AUTH"));
  EXPECT_TRUE(c.data.isEmpty());
}
