#pragma once

#include <QString>

/**
 * The scripts the KWin backend runs, each with the shared part (scripts/common.js)
 * in front. Their parameters and answers are described in scripts/list.js,
 * scripts/act.js and scripts/own.js.
 */
namespace pellory::KWinWindowScripts {

/** Lists every managed window (scripts/list.js). */
QString list();

/** Places, activates, minimises, shows, closes or reads windows (scripts/act.js). */
QString act();

/** Reads the pointer and places Pellory's own windows (scripts/own.js). */
QString ownWindow();

} // namespace pellory::KWinWindowScripts
