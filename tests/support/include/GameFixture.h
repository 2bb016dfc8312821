#pragma once
// A fixture with a fresh stand-in game.

#include "TestSupport.h"
#include "hostgame/World.h"

namespace kestrova::testing {

// A fresh stand-in game whose address library names this test program's own functions, with
// the menu callback and the menu open/close sink wired as start-up wires them. Afterwards the
// game must not have caught any misuse.
class GameTest : public ReadoutTest {
protected:
    void SetUp() override;
    void TearDown() override;

    hostgame::World* m_world = nullptr;
};

}  // namespace kestrova::testing
