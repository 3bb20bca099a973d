/*
 * Reads and sets the forced-writes flag in a database header through a short-lived embedded
 * attachment as SYSDBA. withAttachment builds the DPB, lets the caller add items, attaches, runs a
 * callback, detaches, and turns any engine error into std::runtime_error carrying the formatted
 * status text, releasing the builder and attachment it still holds. setForcedWrites acts through
 * the DPB alone, while forcedWrites reads the flag back with an info request.
 */
#include "bench/dbheader.h"

#include "platform/Connection.h"

#include <firebird/Interface.h>
#include <stdexcept>

using namespace Firebird;

namespace Bench {

namespace {

IMaster* master()
{
    // Fetched once and shared by every attachment made here.
    static IMaster* m = fb_get_master_interface();
    return m;
}

std::runtime_error failure(const FbException& e)
{
    char buf[4096];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    return std::runtime_error(buf);
}

// Attaches with extra DPB items, runs what with the attachment, detaches.
template <class Extra, class What> void withAttachment(const QString& file, Extra extra, What what)
{
    Connection::prepareEnvironment();
    ThrowStatusWrapper st(master()->getStatus());
    IXpbBuilder* dpb = nullptr;
    IAttachment* att = nullptr;
    try {
        dpb = master()->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertTag(&st, isc_dpb_utf8_filename);
        extra(dpb, &st);
        const QByteArray path = file.toUtf8();
        att = master()->getDispatcher()->attachDatabase(&st, path.constData(), dpb->getBufferLength(&st),
                                                        dpb->getBuffer(&st));
        // Disposed right after the attach and set to null, so the error path does not dispose it a
        // second time.
        dpb->dispose();
        dpb = nullptr;
        what(att, &st);
        att->detach(&st);
        att = nullptr;
    } catch (const FbException& e) {
        // The message is formatted before the status wrapper is disposed.
        const std::runtime_error err = failure(e);
        if (dpb) dpb->dispose();
        // After a failure the attachment is released without detaching.
        if (att) att->release();
        st.dispose();
        throw err;
    }
    st.dispose();
}

} // namespace

void setForcedWrites(const QString& file, bool on)
{
    withAttachment(
        file,
        [on](IXpbBuilder* dpb, ThrowStatusWrapper* st) {
            dpb->insertInt(st, isc_dpb_force_write, on ? 1 : 0);
        },
        [](IAttachment*, ThrowStatusWrapper*) {});
}

bool forcedWrites(const QString& file)
{
    bool on = false;
    withAttachment(
        file, [](IXpbBuilder*, ThrowStatusWrapper*) {},
        [&on](IAttachment* att, ThrowStatusWrapper* st) {
            const unsigned char items[] = {isc_info_forced_writes, isc_info_end};
            unsigned char buffer[64] = {0};
            att->getInfo(st, sizeof items, items, sizeof buffer, buffer);
            // The reply is the tag byte, a two-byte length and a value of that length; a nonzero
            // value means on. Any other first byte leaves the flag false.
            if (buffer[0] == isc_info_forced_writes) {
                const int len = isc_portable_integer(buffer + 1, 2);
                on = isc_portable_integer(buffer + 3, short(len)) != 0;
            }
        });
    return on;
}

} // namespace Bench
