#pragma once

// A session on a fresh copy of the sample database, for the tests that put Oracle's questions
// to it and compare the cells of its answers.

#include "RecordsetCells.h"
#include "TestEnvironment.h"
#include "db/embedded/EmbeddedSession.h"
#include "db/embedded/SampleDatabase.h"

#include <cstdio>
#include <memory>

inline std::unique_ptr<bm::db::EmbeddedSession> freshSampleSession(TestEnvironment &env,
                                                                   const QString &fileName) {
    const std::string path = env.file(fileName).toStdString();
    std::remove(path.c_str());
    bm::db::ensureSampleDatabase(path, sampleSchemaScript());
    return std::make_unique<bm::db::EmbeddedSession>(path, "scott");
}

inline QString answerCells(bm::db::EmbeddedSession &session, const QString &sql) {
    return recordsetCells(*session.query(sql.toStdString(), 0));
}
