#include "platform/DbEvents.h"

#include "platform/Connection.h"
#include "platform/ConnectionAttachment.h"
#include "platform/ErrorLog.h"
#include "platform/FbStatus.h"

#include <QMetaObject>
#include <QPointer>
#include <firebird/Interface.h>

#include <atomic>
#include <mutex>
#include <utility>

using namespace Firebird;
using FbStatus::Status;

namespace {
constexpr unsigned char kEpbVersion1 = 1;
}

// The engine calls back on a thread of its own (or, embedded, right inside
// queEvents); the block is handed to the owner's thread as a copy. The owner
// detaches before it goes, so a late call back reaches nobody.
struct DbEvents::Listener : IEventCallbackImpl<Listener, ThrowStatusWrapper>
{
    std::mutex mutex;
    DbEvents* owner = nullptr;
    quint64 generation = 0;
    std::atomic<int> refs{1};

    void addRef() { ++refs; }
    int release()
    {
        if (--refs == 0) {
            delete this;
            return 0;
        }
        return 1;
    }
    void eventCallbackFunction(unsigned length, const unsigned char* events)
    {
        // a cancelled request calls back without a block
        if (length == 0 || !events) return;
        std::lock_guard<std::mutex> lock(mutex);
        if (!owner) return;
        const QByteArray block(reinterpret_cast<const char*>(events), int(length));
        DbEvents* to = owner;
        const quint64 gen = generation;
        QMetaObject::invokeMethod(
            to, [to, gen, block] { to->delivered(gen, block); }, Qt::QueuedConnection);
    }
};

DbEvents::DbEvents(Connection& conn, const QStringList& names, QObject* parent)
    : QObject(parent), m_conn(conn), m_names(names)
{
    m_listener = new Listener;
    m_listener->owner = this;
    connect(&m_conn, &Connection::connected, this, &DbEvents::start);
    connect(&m_conn, &Connection::aboutToClose, this, &DbEvents::stop);
    if (m_conn.isOpen()) start();
}

DbEvents::~DbEvents()
{
    stop();
    {
        std::lock_guard<std::mutex> lock(m_listener->mutex);
        m_listener->owner = nullptr;
    }
    m_listener->release();
}

QByteArray DbEvents::eventBlock(const QStringList& names, const QList<quint32>& counts)
{
    QByteArray block;
    block.append(char(kEpbVersion1));
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray name = names.at(i).toLatin1().left(255);
        block.append(char(name.size()));
        block.append(name);
        const quint32 n = counts.value(i, 0);
        for (int b = 0; b < 4; ++b)
            block.append(char((n >> (8 * b)) & 0xFF));
    }
    return block;
}

QList<quint32> DbEvents::countsOf(const QByteArray& block, int names)
{
    QList<quint32> counts;
    int at = 1;
    for (int i = 0; i < names; ++i) {
        if (at >= block.size()) break;
        at += 1 + quint8(block.at(at));
        if (at + 4 > block.size()) break;
        quint32 n = 0;
        for (int b = 0; b < 4; ++b)
            n |= quint32(quint8(block.at(at + b))) << (8 * b);
        counts << n;
        at += 4;
    }
    while (counts.size() < names)
        counts << 0;
    return counts;
}

void DbEvents::start()
{
    stop();
    // The counts start from nothing: what was posted before counts once as
    // a change, which costs a refresh and loses no event.
    m_counts = QList<quint32>(m_names.size(), 0);
    queue();
}

void DbEvents::stop()
{
    ++m_generation;
    if (!m_events) return;
    IEvents* events = std::exchange(m_events, nullptr);
    try {
        Status st;
        events->cancel(&st);
    } catch (const FbException&) {
        // the attachment is gone already; the request went with it
        events->release();
    }
}

void DbEvents::queue()
{
    IAttachment* att = connectionAttachment(m_conn);
    if (!att || m_names.isEmpty()) return;
    {
        std::lock_guard<std::mutex> lock(m_listener->mutex);
        m_listener->generation = m_generation;
    }
    const QByteArray block = eventBlock(m_names, m_counts);
    try {
        Status st;
        m_events = att->queEvents(&st, m_listener, unsigned(block.size()),
                                  reinterpret_cast<const unsigned char*>(block.constData()));
    } catch (const FbException& e) {
        m_events = nullptr;
        // Without events the lists refresh as before (by hand); the program goes on.
        ErrorLog::append(FbStatus::toDbError(e.getStatus()).message(), QStringLiteral("EDatabaseEvents"),
                         ErrorLog::activeMask(), nullptr);
    }
}

void DbEvents::delivered(quint64 generation, const QByteArray& block)
{
    if (generation != m_generation || !m_events) return;
    // The request has fired; a new one continues from the counts it brought.
    IEvents* done = std::exchange(m_events, nullptr);
    done->release();
    const QList<quint32> now = countsOf(block, int(m_names.size()));
    QList<QPair<QString, int>> changed;
    for (int i = 0; i < m_names.size(); ++i) {
        if (now.at(i) != m_counts.at(i)) changed.append({m_names.at(i), int(now.at(i) - m_counts.at(i))});
    }
    m_counts = now;
    ++m_generation;
    queue();
    QPointer<DbEvents> self(this);
    for (const auto& c : changed) {
        Q_EMIT posted(c.first, c.second);
        if (!self) return;
    }
}
