// Why a lock job failed, in a few Russian words for the details section of
// the window's error box. The job's own reason is English and technical and
// never reaches the user.
#pragma once

#include <QString>

#include "LockJob.h"

// The reason for failure; anything without a reason of its own is an
// internal error named with the file's name. Empty for a job that succeeded.
QString FailureDetails(ferrask::TLockFailure failure, const QString& fileName);
