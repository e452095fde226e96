#pragma once
#include <QByteArrayList>

#include <thread>

// What an SMTP server saw of one conversation.
struct SmtpCapture {
  QByteArrayList commands;
  QByteArray data;
};

// A minimal SMTP server on loopback for one conversation, in a thread of its
// own: the mail client blocks the test's thread while it talks.
class SmtpListener {
 public:
  SmtpListener();
  ~SmtpListener();
  quint16 port() const { return port_; }
  SmtpCapture finish();

 private:
  std::thread thread_;
  quint16 port_ = 0;
  SmtpCapture capture_;
};
