#pragma once

#include <QString>

// The two probes the connection test runs after a failed connect: is the
// server's port reachable, and does the host answer at all (the old echo
// request; an unprivileged process cannot send raw ICMP, so the system's
// ping is used when it works, else a TCP connect whose refusal also counts as
// an answer).
namespace NetProbe {

// Opens a TCP connection to host:port and closes it again.
bool isPortOpen(const QString& host, int port, int timeoutMs = 4000);

struct EchoResult
{
    // "response from host %s in %d millisec.", "Timed out.", "Servername unbekannt", ...
    QString text;
    bool answered = false; // the host replied
    QString address;       // the resolved IP, empty when the name is unknown
};

// Auto: the system's ping when it can be used, else the TCP knock.
enum class EchoMethod
{
    Auto,
    Tcp
};

// Resolves host and asks it for an answer within timeoutMs; port is what the
// TCP fallback knocks on.
EchoResult echo(const QString& host, int port, int timeoutMs = 4000, EchoMethod method = EchoMethod::Auto);

// The ping answer of `ping -c1 -n` (C locale) as the echo texts.
EchoResult parsePingOutput(const QString& output, int exitCode, const QString& address);

} // namespace NetProbe
