// Stocktaking with the phone app: 20 phones scan 500 media each at once
// against the library, through the stocktaking window's app connection (TCP
// on 127.0.0.1), each scan recorded as at the desk. Measured per answer on
// the phone's side. The figure works on a copy of the library, so the
// library keeps its state.

#include "bench/figures.h"
#include "data/dmTamlo.h"
#include "platform/Sound.h"
#include "stocktaking/appserver.h"
#include "stocktaking/frmInventory.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using namespace Bench;

const int kPhones = qEnvironmentVariableIntValue("TAMLO_BENCH_PHONES") > 0
                        ? qEnvironmentVariableIntValue("TAMLO_BENCH_PHONES")
                        : 20;
constexpr int kScans = 500;

struct PhoneRun
{
    QVector<double> ms;
    int lost = 0;
};

// One phone: connects, reads the welcome line, then scans its codes one
// after the other, each answer awaited (at most 5 s).
void phone(quint16 port, const QStringList& codes, PhoneRun& out)
{
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!s.waitForConnected(5000)) {
        out.lost = int(codes.size());
        return;
    }
    auto readLine = [&s]() -> QByteArray {
        QElapsedTimer t;
        t.start();
        while (!s.canReadLine()) {
            if (t.elapsed() > 5000 || !s.waitForReadyRead(int(5000 - t.elapsed()))) return {};
        }
        return s.readLine();
    };
    readLine(); // welcome
    for (const QString& code : codes) {
        QElapsedTimer t;
        t.start();
        s.write("book/" + code.toLatin1() + "\r\n");
        s.flush();
        const QByteArray answer = readLine();
        if (!answer.contains("\"count\":1")) {
            ++out.lost;
            continue;
        }
        out.ms.append(msSince(t));
    }
    s.disconnectFromHost();
}

bool runStocktaking(const FigureContext& ctx)
{
    // a copy of the library: the scans change it
    const QString copy = QDir::temp().filePath(QStringLiteral("tamlo_bench_stocktaking.fdb"));
    QFile::remove(copy);
    if (!QFile::copy(ctx.database, copy)) return false;
    bool ok = false;
    {
        Tdmtamlo_sql dm;
        if (!openLibrary(dm, copy)) return false;
        Connection& conn = *dm.ZConnection1;
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        const quint16 port = probe.serverPort();
        probe.close();
        conn.execute(QStringLiteral("update settings set invappport = :P"),
                     {{QStringLiteral("P"), int(port)}});
        // media on the shelf with a title and a barcode of their own
        conn.execute(
            QStringLiteral("update books b set barcode = null where exists (select 1 from books o where "
                           "o.barcode = b.barcode and o.id < b.id)"));
        const ResultSet media = conn.select(
            QStringLiteral(
                "select first %1 barcode from books where readerid is null and delisted is null and "
                "title is not null and char_length(barcode) = 13 order by id")
                .arg(kPhones * kScans));
        // a small library (the smoke run) gives each phone fewer scans
        const int scans = qMin(kScans, int(media.size()) / kPhones);
        if (scans < 1) {
            QTextStream(stderr) << "stocktaking-app: not enough media on the shelf\n";
            return false;
        }
        std::vector<QStringList> codesOf(kPhones);
        for (int i = 0; i < scans * kPhones; ++i)
            codesOf[i % kPhones] << media.value(i, 0).toString();

        Sound::setRecording(true); // no sound device in the bench
        TfrmInventory window(dm);
        window.appConnection()->setAddressSource(
            [] { return QList<QHostAddress>{QHostAddress("10.0.0.2")}; });
        window.FormActivate();
        window.btnAppClick();
        if (!window.appConnection()->isListening()) return false;

        std::vector<PhoneRun> runs(kPhones);
        std::atomic<int> finished = 0;
        std::vector<std::thread> phones;
        QElapsedTimer all;
        all.start();
        for (int p = 0; p < kPhones; ++p)
            phones.emplace_back([&, p] {
                phone(port, codesOf[p], runs[p]);
                ++finished;
            });
        // the window's thread serves the phones meanwhile
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (finished == kPhones) loop.quit();
        });
        poll.start(20);
        loop.exec();
        const double seconds = msSince(all) / 1000.0;
        for (std::thread& t : phones)
            t.join();

        Samples answers;
        int lost = 0, answered = 0;
        for (const PhoneRun& r : runs) {
            lost += r.lost;
            answered += int(r.ms.size());
            for (const double ms : r.ms)
                answers.add(ms);
        }
        const int recorded =
            conn.scalar(QStringLiteral("select count(*) from books where inventorydate is not "
                                       "null"))
                .toInt();
        window.done(0);
        QVector<double> sorted = answers.values();
        std::sort(sorted.begin(), sorted.end());
        const double p99 =
            sorted.isEmpty() ? 0.0 : sorted.at(qMin(sorted.size() - 1, sorted.size() * 99 / 100));
        Report::instance().add(QStringLiteral("stocktaking-app"),
                               QStringLiteral("%1 phones x %2 scans, each answer").arg(kPhones).arg(scans),
                               answers, QStringLiteral("p99 %1 ms, target p50 < 20 ms").arg(p99, 0, 'f', 1));
        Report::instance().detail(QStringLiteral("stocktaking-app"),
                                  QStringLiteral("  %1 answers/s, %2 lost, %3 media recorded")
                                      .arg(answered / seconds, 0, 'f', 0)
                                      .arg(lost)
                                      .arg(recorded));
        ok = lost == 0 && recorded == kPhones * scans;
    }
    QFile::remove(copy);
    return ok;
}

const bool registered =
    registerFigure({QStringLiteral("stocktaking-app"), 82,
                    QStringLiteral("phones scanning for the stocktaking at once"), &runStocktaking});

} // namespace
