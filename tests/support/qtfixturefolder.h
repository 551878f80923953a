// The Qt Test form of SKIP_WITHOUT_SHARED_FIXTURES (see testsupport.h).
#pragma once

#include <QTest>

#include "fixturefolder.h"

// QFAIL and QSKIP return from the function they stand in, so this must be used in the test
// function itself, not in a helper. That return also keeps a required folder's failure from going
// on to the skip.
#define QSKIP_WITHOUT_SHARED_FIXTURES()                                                 \
    do {                                                                                \
        const std::string missingFixtures_ = testsupport::MissingSharedFixtures();      \
        if (!missingFixtures_.empty()) {                                                \
            if (testsupport::SharedFixturesRequired()) QFAIL(missingFixtures_.c_str()); \
            QSKIP(missingFixtures_.c_str());                                            \
        }                                                                               \
    } while (0)
