#pragma once
// The address a request to the services actually goes to. The album service's and the forum's
// own hosts are always asked over https (verified), whatever scheme the address was written
// with: their pages carry the login cookies, which must never cross the network in clear.
// Picture hosts keep the scheme their addresses were given.

#include <QString>

// True for the album service's and the forum's own host names (any letter case).
bool IsServiceHost(const QString& host);

// An "http://" address of a service host in its https form: only the scheme changes (and an
// explicit port 80, which belongs to http, goes); path and query stay byte for byte. Every other
// address (another host, another port, already https, no address at all) is returned unchanged.
QString ServiceRequestAddress(const QString& address);
