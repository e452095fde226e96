/*
 * Limits new connections per address with token buckets and delays logins after failures, per
 * address and per user, with doubling waits. It also bounds the pool of connections yet to say
 * Hello and counts answer memory against a limit. KvGuard keeps its three tables behind one mutex
 * and reads the clock once per call. Each table is capped at maxKeys, dropping refilled or
 * forgotten entries before any other. Callers ask LoginWaitMs before checking a password, then
 * report LoginFailed or LoginSucceeded.
 */
#include "data/server/kvguard.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <algorithm>
#include <memory>

KvGuard::KvGuard(const KvGuardLimits& limits, Clock clock) : limits_(limits), clock_(std::move(clock)) {
  if (!clock_) {
    // The default clock is milliseconds since construction; the lambda shares ownership of the
    // timer, so copies of the clock keep it alive.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    clock_ = [started] { return started->elapsed(); };
  }
}

QString KvGuard::AddressKey(const QHostAddress& address) {
  bool v4 = false;
  const quint32 ip4 = address.toIPv4Address(&v4);
  if (v4) return QHostAddress(ip4).toString();
  if (address.protocol() != QAbstractSocket::IPv6Protocol) return address.toString();
  Q_IPV6ADDR net = address.toIPv6Address();
  // Zeroing the last eight bytes keeps the /64 prefix: 2001:db8:1:2:aa:bb:cc:dd is keyed as
  // 2001:db8:1:2::/64.
  for (int i = 8; i < 16; ++i) net[i] = 0;
  return QHostAddress(net).toString() + QStringLiteral("/64");
}

// The database compares user IDs without trailing blanks, so "ADMIN " is
// ADMIN and must share its delay. No user ID is longer than 63 characters.
QString KvGuard::userKey(const QString& user) {
  qsizetype n = user.size();
  while (n > 0 && user.at(n - 1) == QLatin1Char(' ')) --n;
  // Longer input is cut at 64 characters, so names that differ only past that point share one key.
  return user.left(std::min<qsizetype>(n, 64));
}

void KvGuard::refill(Bucket& b, qint64 t) const {
  // With burst 16 and 4 per second, an empty bucket gains 2 tokens after 500 ms; it never holds
  // more than the burst.
  b.tokens = std::min<double>(limits_.connectBurst, b.tokens + double(t - b.at) * limits_.connectPerSec / 1000.0);
  b.at = t;
}

bool KvGuard::AllowConnect(const QString& address) {
  if (limits_.connectBurst <= 0) return true;
  QMutexLocker l(&m_);
  const qint64 t = clock_();
  auto it = buckets_.find(address);
  if (it == buckets_.end()) {
    if (buckets_.size() >= limits_.maxKeys) {
      // Addresses whose bucket has filled up again are as good as new.
      for (auto b = buckets_.begin(); b != buckets_.end();) {
        refill(*b, t);
        b = b->tokens >= limits_.connectBurst ? buckets_.erase(b) : ++b;
      }
      // When every bucket is still draining, whichever comes first in hash order is dropped to
      // make room.
      if (buckets_.size() >= limits_.maxKeys) buckets_.erase(buckets_.begin());
    }
    it = buckets_.insert(address, {double(limits_.connectBurst), t});
  }
  refill(*it, t);
  if (it->tokens < 1) return false;
  it->tokens -= 1;
  return true;
}

void KvGuard::Greeted(const QString& address) {
  QMutexLocker l(&m_);
  auto it = buckets_.find(address);
  // Capped at the burst, so a Greeted without a matching AllowConnect cannot bank extra tokens.
  if (it != buckets_.end()) it->tokens = std::min<double>(limits_.connectBurst, it->tokens + 1);
}

void KvGuard::makeRoom(QHash<QString, Failures>& table, qint64 t) {
  if (table.size() < limits_.maxKeys) return;
  for (auto it = table.begin(); it != table.end();)
    it = t - it->last > limits_.forgetMs ? table.erase(it) : ++it;
  if (table.size() < limits_.maxKeys) return;
  auto oldest = std::min_element(table.begin(), table.end(),
                                 [](const Failures& a, const Failures& b) { return a.last < b.last; });
  table.erase(oldest);
}

void KvGuard::fail(QHash<QString, Failures>& table, const QString& key, qint64 t, qint64 since) {
  auto it = table.find(key);
  if (it == table.end()) {
    makeRoom(table, t);
    it = table.insert(key, {});
  }
  if (t - it->last > limits_.forgetMs) it->count = 0;
  ++it->count;
  const int doublings = std::min(it->count - 1, 30);
  it->last = t;
  // With a 1000 ms delay and a 30000 ms maximum, failures 1 to 5 wait 1, 2, 4, 8 and 16 s, and the
  // sixth waits 30 s instead of 32 s. Capping the doublings at 30 keeps the shift within qint64
  // for millisecond delays. The max() stops a maximum below the base delay from shortening it.
  it->until = since + std::min(limits_.loginDelayMs << doublings, std::max(limits_.loginDelayMaxMs, limits_.loginDelayMs));
}

qint64 KvGuard::waitOf(const QHash<QString, Failures>& table, const QString& key, qint64 t) const {
  const auto it = table.constFind(key);
  if (it == table.constEnd() || t - it->last > limits_.forgetMs) return 0;
  return std::max<qint64>(0, it->until - t);
}

qint64 KvGuard::LoginWaitMs(const QString& address, const QString& user) {
  QMutexLocker l(&m_);
  const qint64 t = clock_();
  return std::max(waitOf(addresses_, address, t), waitOf(users_, userKey(user), t));
}

void KvGuard::LoginFailed(const QString& address, const QString& user, qint64 since) {
  if (limits_.loginDelayMs <= 0) return;
  QMutexLocker l(&m_);
  const qint64 t = clock_();
  // A `since` before zero or after now is taken as now.
  if (since < 0 || since > t) since = t;
  fail(addresses_, address, t, since);
  fail(users_, userKey(user), t, since);
}

void KvGuard::LoginSucceeded(const QString& address, const QString& user) {
  QMutexLocker l(&m_);
  addresses_.remove(address);
  users_.remove(userKey(user));
}

// ---- KvHelloPool -------------------------------------------------------------

KvHelloPool::KvHelloPool(int total, int perAddress, qint64 graceMs, KvGuard::Clock clock)
    : total_(total), perAddress_(perAddress), graceMs_(graceMs), clock_(std::move(clock)) {
  if (!clock_) {
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    clock_ = [started] { return started->elapsed(); };
  }
}

quintptr KvHelloPool::evict(const QString& address, qint64 now) {
  const auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Entry& e) {
    return (address.isEmpty() || e.address == address) && now - e.at >= graceMs_;
  });
  if (it == waiting_.end()) return 0;
  const quintptr id = it->id;
  waiting_.erase(it);
  return id;
}

QList<quintptr> KvHelloPool::Admit(quintptr id, const QString& address) {
  QMutexLocker l(&m_);
  const qint64 now = clock_();
  QList<quintptr> out;
  int same = 0;
  for (const Entry& e : std::as_const(waiting_)) same += e.address == address;
  quintptr gone = 0;
  // Eviction within the newcomer's own address is tried first, so a flood loses its own entries.
  // Only when none of them is silent does the oldest silent entry of all go.
  if (perAddress_ > 0 && same >= perAddress_) gone = evict(address, now);
  if (!gone && total_ > 0 && waiting_.size() >= total_) gone = evict({}, now);
  if (gone) out << gone;
  waiting_.append({id, address, now});
  return out;
}

bool KvHelloPool::Leave(quintptr id) {
  QMutexLocker l(&m_);
  const auto it = std::find_if(waiting_.begin(), waiting_.end(), [&](const Entry& e) { return e.id == id; });
  if (it == waiting_.end()) return false;
  waiting_.erase(it);
  return true;
}

int KvHelloPool::Count(const QString& address) const {
  QMutexLocker l(&m_);
  if (address.isEmpty()) return int(waiting_.size());
  return int(std::count_if(waiting_.begin(), waiting_.end(), [&](const Entry& e) { return e.address == address; }));
}

// ---- KvAnswerBudget ----------------------------------------------------------

bool KvAnswerBudget::Take(qint64 bytes) {
  qint64 used = used_.load();
  do {
    // On failure, compare_exchange_weak reloads `used`, so the limit is checked again against the
    // latest total. A limit of 0 or below lets every request through.
    if (limit_ > 0 && used + bytes > limit_) return false;
  } while (!used_.compare_exchange_weak(used, used + bytes));
  return true;
}
