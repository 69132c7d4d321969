#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

// An HTTP server on 127.0.0.1 for the network clients' tests: one answer per connection, by path
// (`routes`) or else `response`; the request lines are recorded. The answer of a path in `held`
// stops after its headers and the first body byte until `release_held()`, so a test can look at a
// transfer while it runs.
class LoopbackServer : public QTcpServer {
 public:
  explicit LoopbackServer(QByteArray default_response = {}) : response(std::move(default_response)) {
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
          buffer->append(socket->readAll());
          if (!buffer->contains("\r\n\r\n")) return;
          const QByteArray line = buffer->left(buffer->indexOf("\r\n"));
          buffer->clear();
          ++requests;
          request_lines.append(line);
          const QList<QByteArray> parts = line.split(' ');
          const QByteArray path = parts.value(1);
          const QByteArray answer = routes.value(path, response);
          if (held.contains(path)) {
            const qsizetype cut = qMin(answer.size(), answer.indexOf("\r\n\r\n") + 5);
            socket->write(answer.left(cut));
            _held.append({socket, answer.mid(cut)});
            return;
          }
          socket->write(answer);
          if (close_after_write) socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
          ++disconnects;
          socket->deleteLater();
        });
      }
    });
    listen(QHostAddress::LocalHost);
  }

  QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
  QString url(const char* path) const { return base() + QLatin1String(path); }

  // A complete answer; `declared_length` -1 declares the body's size, -2 declares none.
  static QByteArray answer(int code, const QByteArray& body,
                           const QByteArray& content_type = "application/octet-stream",
                           qint64 declared_length = -1) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(code) + " X\r\nContent-Type: " + content_type + "\r\n";
    if (declared_length != -2)
      head += "Content-Length: " + QByteArray::number(declared_length < 0 ? body.size() : declared_length) +
              "\r\n";
    return head + "Connection: close\r\n\r\n" + body;
  }

  void release_held() {
    for (auto& [socket, rest] : _held) {
      if (!socket) continue;
      socket->write(rest);
      socket->disconnectFromHost();
    }
    _held.clear();
  }

  QByteArray response;
  QMap<QByteArray, QByteArray> routes;
  QSet<QByteArray> held;
  QList<QByteArray> request_lines;
  int requests = 0;
  int disconnects = 0;
  bool close_after_write = true;

 private:
  QList<std::pair<QPointer<QTcpSocket>, QByteArray>> _held;
};
