#pragma once
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>

// Defences of the server against one address (or one user name) taking more
// than its share: connect floods, password guessing and answers that would
// hold more memory than the server can spare. Plain classes, safe to call
// from any thread; nothing here knows about sockets.

struct KvGuardLimits {
  int connectBurst = 16;        // connections one address may open at once
  double connectPerSec = 4;     // and then on average per second
  qint64 loginDelayMs = 1000;   // wait after a failed login, doubling with each further one
  qint64 loginDelayMaxMs = 30000;
  qint64 forgetMs = 15 * 60 * 1000;  // failures this old are forgotten
  int maxKeys = 10000;          // addresses or user names remembered per table
};

class KvGuard {
 public:
  using Clock = std::function<qint64()>;  // milliseconds, never going back

  explicit KvGuard(const KvGuardLimits& limits, Clock clock = {});

  // The key an address is counted under: IPv4 as it is (also when mapped
  // into IPv6), IPv6 by its /64 network, which one machine usually holds whole.
  static QString AddressKey(const QHostAddress& address);

  // Whether the address may open another connection now (takes a token).
  bool AllowConnect(const QString& address);
  // The connection presented the secret: its token goes back, so clients
  // that hold the secret are not slowed by their own reconnects.
  void Greeted(const QString& address);

  // The guard's clock, for LoginFailed's `since`.
  qint64 Now() const { return clock_(); }
  // Milliseconds a login from this address for this user must still wait; 0: it may go on.
  qint64 LoginWaitMs(const QString& address, const QString& user);
  // The wait counts from `since`, when the failed try began (-1: now): the
  // password check's own time is part of it.
  void LoginFailed(const QString& address, const QString& user, qint64 since = -1);
  void LoginSucceeded(const QString& address, const QString& user);

 private:
  struct Bucket {
    double tokens;
    qint64 at;
  };
  struct Failures {
    int count = 0;
    qint64 last = 0;   // the last failure
    qint64 until = 0;  // no login before this
  };
  static QString userKey(const QString& user);
  void refill(Bucket& b, qint64 t) const;
  void fail(QHash<QString, Failures>& table, const QString& key, qint64 t, qint64 since);
  qint64 waitOf(const QHash<QString, Failures>& table, const QString& key, qint64 t) const;
  void makeRoom(QHash<QString, Failures>& table, qint64 t);

  KvGuardLimits limits_;
  Clock clock_;
  QMutex m_;
  QHash<QString, Bucket> buckets_;
  QHash<QString, Failures> addresses_;
  QHash<QString, Failures> users_;
};

// Connections still to say Hello: at most `total` in all and `perAddress`
// from one address. A newcomer is always let in; to make room the oldest
// silent connection of its address goes, or else the oldest silent one of
// all, so a flood holds its own few places and never the ones others need.
// Silent means waiting longer than `graceMs`: a younger one's Hello may be
// on its way, and many clients connecting at one moment are no flood. With
// none silent the pool takes the newcomer over its size (the connect rate
// bounds how many).
class KvHelloPool {
 public:
  KvHelloPool(int total, int perAddress, qint64 graceMs = 0, KvGuard::Clock clock = {});

  // Takes connection `id`; returns the ids of the connections to close.
  QList<quintptr> Admit(quintptr id, const QString& address);
  // The connection leaves the pool (it said Hello, or ended). False when it
  // was not in it: closed to make room meanwhile.
  bool Leave(quintptr id);
  int Count(const QString& address = {}) const;

 private:
  struct Entry {
    quintptr id;
    QString address;
    qint64 at;  // when it came
  };
  // Takes the oldest silent entry (of `address`, or of all when empty) out; 0 when none.
  quintptr evict(const QString& address, qint64 now);
  int total_;
  int perAddress_;
  qint64 graceMs_;
  KvGuard::Clock clock_;
  mutable QMutex m_;
  QList<Entry> waiting_;  // oldest first
};

// Memory the server's answers may hold in all: bytes of answers being built
// and of answers written but not yet sent.
class KvAnswerBudget {
 public:
  explicit KvAnswerBudget(qint64 limit) : limit_(limit) {}
  // False (and nothing taken) when the bytes would pass the limit.
  bool Take(qint64 bytes);
  // Counts bytes that are held already, whether the limit allows them or not.
  void Force(qint64 bytes) { used_.fetch_add(bytes); }
  void Give(qint64 bytes) { used_.fetch_sub(bytes); }
  qint64 Used() const { return used_.load(); }
  qint64 Limit() const { return limit_; }

 private:
  qint64 limit_;
  std::atomic<qint64> used_{0};
};
