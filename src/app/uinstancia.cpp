/*
 * Keeps one process per lock file and turns later starts into a signal. Acquire tries the lock
 * first: its holder listens on the socket, while a start that does not get it connects there and
 * returns false. The connection itself is the message, reported as ActivationRequested; the bytes
 * sent are not read.
 */
#include "app/uinstancia.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
constexpr int kConnectMsecs = 1000;
}

TIEInstanciaUnica::TIEInstanciaUnica(QString name, QString folder) : name_(std::move(name)) {
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    QDir().mkpath(folder);
    lock_ = std::make_unique<QLockFile>(QDir(folder).filePath(name_ + ".lock"));
    // The socket lives beside the lock, in this user's own folder.
    socketName_ = QDir(folder).filePath(name_ + ".socket");
}

TIEInstanciaUnica::~TIEInstanciaUnica() {
    if (server_) server_->close();
}

bool TIEInstanciaUnica::Acquire() {
    // A lock left by a process that no longer runs is taken over.
    if (lock_->tryLock(0)) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        // A crash can leave the socket file behind, and listen would then fail. With the lock
        // held, the file belongs to no running instance.
        QLocalServer::removeServer(socketName_);
        server_->listen(socketName_);
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = server_->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                emit ActivationRequested();
            }
        });
        return true;
    }
    QLocalSocket socket;
    socket.connectToServer(socketName_);
    if (socket.waitForConnected(kConnectMsecs)) {
        socket.write("activar");
        socket.waitForBytesWritten(kConnectMsecs);
        socket.disconnectFromServer();
    }
    return false;
}
