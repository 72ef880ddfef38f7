#pragma once

#include "engine/EngineError.h"
#include "records/EmptyDatabase.h"

#include <QDir>
#include <QObject>
#include <QTemporaryDir>

#include <functional>

// A temporary folder whose Data folder holds a new empty database for every test function.
class EngineTest : public QObject {
  protected:
    QTemporaryDir m_dir;
    QString data() const { return m_dir.path() + QStringLiteral("/Data"); }

    int errorCode(const std::function<void()>& f) {
        try {
            f();
        } catch (const engine::EngineError& e) {
            return e.code();
        }
        return 0;
    }

    void freshDatabase() {
        QDir(data()).removeRecursively();
        createEmptyDatabase(data());
    }
};
