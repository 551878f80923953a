// How long a statement waits for another process's lock before it fails
// with the "ocupada por otro proceso" message: 10 s unless set, for every
// connection opened afterwards (a setting of the program). Apart from the
// connection itself, so that the settings can set it without the database
// library's header.
#pragma once

constexpr int kDefaultBusyTimeoutMs = 10000;
int DefaultBusyTimeout();
void SetDefaultBusyTimeout(int milliseconds);
