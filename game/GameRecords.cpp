// The game's process-wide records.
#include "game/GameState.h"

namespace quellivax::game {

namespace {
GameState gameStateRecord;
TableItems tableItemsRecord;
}  // namespace

GameState& gameState() { return gameStateRecord; }
TableItems& tableItems() { return tableItemsRecord; }

}  // namespace quellivax::game
