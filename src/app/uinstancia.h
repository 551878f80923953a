// One running program per user session: a lock file in the runtime folder
// and a local socket through which a second start asks the first one to come
// forward.
#pragma once

#include <QLockFile>
#include <QObject>
#include <memory>

class QLocalServer;

class TIEInstanciaUnica : public QObject {
    Q_OBJECT
public:
    // name is the lock's and the socket's name; folder where the lock lives
    // (the runtime folder when empty).
    explicit TIEInstanciaUnica(QString name = "Korvane", QString folder = QString());
    ~TIEInstanciaUnica() override;

    // True for the first instance (lock kept while this object lives); false
    // when another one holds it, which has then been asked to come forward.
    bool Acquire();

signals:
    void ActivationRequested();

private:
    QString name_;
    QString socketName_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
