// One receive or one send on a connected stream socket, and the connection itself, as every socket class of the
// program does them: an interrupted call is repeated, a send never raises SIGPIPE (a closed peer is an error
// return), and a receive or send time-out set on the socket leaves errno ETIMEDOUT, so that it is worded as a
// time-out and not as "Resource temporarily unavailable". Each waits in poll() for the socket, so that a stop of
// the process (qm_stop_wait.h) ends the wait with errno ECANCELED.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>

// The bytes received (0 when the peer closed), or -1 with errno set.
ssize_t QmSocketReceive(int socket, void* buffer, size_t count) noexcept;
// The bytes sent (perhaps fewer than count), or -1 with errno set.
ssize_t QmSocketSend(int socket, const void* buffer, size_t count) noexcept;
// Connects a blocking socket, which stays blocking; 0, or -1 with errno set.
int QmSocketConnect(int socket, const sockaddr* address, socklen_t length) noexcept;
