/*
 * One thread, started by the constructor and joined by the destructor, takes each client through
 * accept, reading, recording and the handler before it turns to the next. The socket already
 * listens when that thread starts, so a client can connect as soon as the constructor returns. The
 * handler runs without _lock held, so it may call Hold or Requests itself.
 */
#include "tests/support/loopbackServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

bool LoopbackServer::Connection::Send(const std::string &bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // send may take only part of the bytes; MSG_NOSIGNAL turns a vanished client into an error
    // here instead of a SIGPIPE that ends the process.
    ssize_t n = ::send(_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

void LoopbackServer::Connection::Hold(std::chrono::milliseconds time) {
  std::unique_lock<std::mutex> lock(_server._lock);
  _server._stopped.wait_for(lock, time, [&] { return _server._stop.load(); });
}

LoopbackServer::LoopbackServer(Handler handler) : _handler(std::move(handler)) {
  _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 ||
      ::listen(_listener, 8) != 0 || ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1");
  _port = ntohs(address.sin_port);
  _thread = std::thread([this] { Run(); });
}

LoopbackServer::~LoopbackServer() {
  {
    // Under the lock the flag cannot change between Hold's check and its sleep, where the notify
    // would be missed and join would wait out Hold's whole time.
    std::lock_guard<std::mutex> lock(_lock);
    _stop = true;
  }
  _stopped.notify_all();
  _thread.join();
  ::close(_listener);
}

std::string LoopbackServer::Url(const std::string &path) const {
  return "http://127.0.0.1:" + std::to_string(_port) + path;
}

std::vector<std::string> LoopbackServer::Requests() const {
  std::lock_guard<std::mutex> lock(_lock);
  return _requests;
}

std::string LoopbackServer::Answer(const std::string &body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void LoopbackServer::Run() {
  while (!_stop) {
    pollfd waiting{_listener, POLLIN, 0};
    // The 50 ms limit lets the loop look at _stop again when no client comes.
    if (::poll(&waiting, 1, 50) <= 0) continue;
    int client = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::string head;
    char chunk[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      pollfd readable{client, POLLIN, 0};
      if (::poll(&readable, 1, 2000) <= 0) break;
      ssize_t n = ::recv(client, chunk, sizeof(chunk), 0);
      if (n <= 0) break;
      head.append(chunk, size_t(n));
    }
    {
      std::lock_guard<std::mutex> lock(_lock);
      // A head cut short by a timeout or a closed connection is recorded and handed on too, even
      // when empty.
      _requests.push_back(head);
    }
    Connection connection(client, *this);
    _handler(head, connection);
    ::shutdown(client, SHUT_RDWR);
    ::close(client);
  }
}

} // namespace testsupport
