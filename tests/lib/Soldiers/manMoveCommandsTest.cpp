// The man's move commands: the moves of actions and names, queueing,
// external moves, switching at once, the gesture layer, the queue's
// advance, and how names that give no move end their contexts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/lib/Soldiers/moveCommandsFixture.hpp"

namespace movecmdtest {

// A move number means nothing without the map it was looked up in. The test walks one man through
// his maps and asks for the same names again, covering both ways of asking, by built-in action and
// by name.
TEST_F(ManMoveCommandsTest, LookupsFollowTheCurrentMap) {
  Ref<Man> man = NewMan();
  // "Stand" is A in the standing map and C in the combat map.
  EXPECT_EQ(man->GetActionMove(MAStand).move, Move("A"));
  EXPECT_EQ(man->GetActionMoveByName("Stand").move, Move("A"));
  // Only the current move changes here, yet the answer for the same action goes from A to C, so a
  // caller must not keep a looked-up move across a change of posture.
  Place(*man, "B");
  EXPECT_EQ(man->GetActionMove(MAStand).move, Move("C"));
  EXPECT_EQ(man->GetActionMoveByName("Stand").move, Move("C"));
  // Layer 0 marks a body move. The gesture entry below comes through the same lookup and is told
  // apart by its layer.
  EXPECT_EQ(man->GetActionMove(MAStand).layer, 0);
  // Without a current move the type's map of the posture (10) answers.
  man->_moves._primary._move.move = -1;
  // The map of the last move is not remembered: with B current the answer was C, and clearing the
  // current move alone brings it back to A.
  EXPECT_EQ(man->GetActionMove(MAStand).move, Move("A"));
  EXPECT_EQ(man->GetActionMove(MACombat).move, Move("B"));
  // The gesture entry and names that give nothing.
  Place(*man, "A");
  const ManMoveId nod = man->GetActionMoveByName("Nod");
  EXPECT_EQ(nod.move, Gesture("Nod"));
  EXPECT_TRUE(nod.IsGesture());
  EXPECT_EQ(man->GetActionMoveByName("Nosuch").move, -1);
  EXPECT_EQ(man->GetActionMove(MAWalkF).move, -1) << "a built-in action the moves do not list";
  // A negative action index must be turned away before it is used as an index, and gives -1 like
  // an unlisted action.
  EXPECT_EQ(man->GetActionMove(-5).move, -1);
  EXPECT_EQ(man->GetMoveByName("Nosuch").move, -1);
  // This lookup takes the name of the move itself, not of an action, so no map is involved.
  EXPECT_EQ(man->GetMoveByName("D").move, Move("D"));

  banktest::FrameLines frame;
  // Although GetActionMoveByName finds "Nod", the body-only question answers false and logs a
  // line. An unknown name is also false, so the answer alone does not tell the two apart.
  EXPECT_FALSE(man->HasActionMove("Nod"));
  EXPECT_TRUE(frame.Has("Secondary layer not supported here"));
  EXPECT_TRUE(man->HasActionMove("Stand"));
  EXPECT_FALSE(man->HasActionMove("Nosuch"));
}

// The names passed are action names such as "Stand", not move names such as "A". "Nod" resolves to
// a move but still counts as not playable, because it belongs to the gesture layer.
TEST_F(ManMoveCommandsTest, ASeatsMoveIsPlayableWhenItsActionGivesABodyMove) {
  Ref<Man> man = NewMan();
  banktest::FrameLines frame;
  struct Case {
    const char *move;
    bool playable;
  };
  const Case cases[] = {{"Stand", true}, {"Combat", true}, {"Nosuch", false}, {"Nod", false}, {"", true}};
  for (const Case &c : cases) EXPECT_EQ(man->IsAbleToPlayMove(c.move), c.playable) << c.move;
}

// A request can fail with or without telling its context, so the table checks the answer and the
// context's log separately.
TEST_F(ManMoveCommandsTest, QueueRequests) {
  struct Case {
    const char *name;
    bool gestures;
    int kind; // 0 move by name, 1 action by name
    const char *what;
    bool flag;
    bool answer;
    std::vector<std::string> log;
    const char *line;
  };
  // With the flag set an unknown action answers false and the context hears "finished"; with it
  // clear the context hears nothing. Missing gestures also answer false, but log an error and
  // leave the context untold even with the flag set.
  const Case cases[] = {
      {"unknown move, flag set", true, 0, "Nosuch", true, false, {"finished"}, nullptr},
      {"unknown action, flag clear", true, 1, "Nosuch", false, false, {}, nullptr},
      {"unknown action, flag set", true, 1, "Nosuch", true, false, {"finished"}, nullptr},
      {"gesture", true, 1, "Nod", true, true, {"started"}, nullptr},
      {"gesture without gestures", false, 1, "Nod", true, false, {}, "error: lib/soldierOld(2425) : No gestures available"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row needs its own man, since a gesture started in one row would still be playing in the
    // next.
    Ref<Man> man = NewMan(c.gestures);
    // A nonzero start value lets the check for 0 below prove that starting a gesture resets the
    // factor.
    man->_gestureFactor = 0.7f;
    Ref<MoveCmdContext> context = new MoveCmdContext();
    banktest::FrameLines frame;
    // The move call takes no flag, so the flag column has no effect on rows of kind 0.
    const bool answer = c.kind == 0 ? man->QueueMoveByName(c.what, context)
                                    : man->QueueActionByName(c.what, context, c.flag);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(context->log, c.log);
    // Holds for the gesture that succeeds too: it starts at once on its own layer and never passes
    // through the body queue.
    EXPECT_EQ(man->_queuedMoves.Size(), 0);
    if (c.line) { EXPECT_EQ(frame.Count(c.line), 1); }
    if (std::string(c.what) == "Nod" && c.answer) {
      EXPECT_EQ(man->_gesture._primary._move.move, Gesture("Nod"));
      EXPECT_EQ(man->_gesture._primary._move.context.GetRef(), context.GetRef());
      EXPECT_EQ(man->_gestureFactor, 0.0f);
      EXPECT_EQ(man->_gesture._primary._move.move, Gesture("Nod")) << "the target is the move played";
      EXPECT_EQ(man->_gesture._queue.Size(), 0);
    } else {
      EXPECT_EQ(man->_gesture._primary._move.move, -1);
    }
  }

  // Two moves by name queue in order with their contexts; nothing plays yet.
  Ref<Man> man = NewMan();
  Ref<MoveCmdContext> b = new MoveCmdContext(), c = new MoveCmdContext();
  EXPECT_TRUE(man->QueueMoveByName("B", b));
  EXPECT_TRUE(man->QueueMoveByName("C", c));
  ASSERT_EQ(man->_queuedMoves.Size(), 2);
  EXPECT_EQ(man->_queuedMoves[0].move, Move("B"));
  EXPECT_EQ(man->_queuedMoves[0].context.GetRef(), b.GetRef());
  EXPECT_EQ(man->_queuedMoves[1].move, Move("C"));
  EXPECT_EQ(man->_queuedMoves[1].context.GetRef(), c.GetRef());
  // Queueing alone leaves the external move unset; it takes AdvanceQueuedMoves to hand a queued
  // move over.
  EXPECT_EQ(man->_moves._externalMove.move, -1);
  EXPECT_TRUE(b->log.empty());
  // A built-in action queues the move of the current map.
  EXPECT_TRUE(man->QueueAction(MAStand, nullptr, true));
  // The lookup goes by the move the man is in now, not by those waiting. B is queued ahead and its
  // map would give C, but the man still stands in A, so A is queued.
  EXPECT_EQ(man->_queuedMoves[2].move, Move("A"));
}

TEST_F(ManMoveCommandsTest, ExternalMoveDropsTheQueue) {
  Ref<Man> man = NewMan();
  Ref<MoveCmdContext> b = new MoveCmdContext(), c = new MoveCmdContext(), d = new MoveCmdContext();
  ASSERT_TRUE(man->QueueMoveByName("B", b));
  ASSERT_TRUE(man->QueueMoveByName("C", c));
  // Set by hand so that the check below can show the new external move clearing it. A stale true
  // would let the queue replace D at once.
  man->_moves._externalMoveFinished = true;
  EXPECT_TRUE(man->SetExternalMoveByName("D", d));
  EXPECT_EQ(man->_queuedMoves.Size(), 0);
  // Dropped without being told, their references given back.
  EXPECT_TRUE(b->log.empty());
  // A count of 1 is the test's own Ref, so the emptied queue holds none.
  EXPECT_EQ(b->RefCounter(), 1);
  EXPECT_EQ(c->RefCounter(), 1);
  EXPECT_EQ(man->_moves._externalMove.move, Move("D"));
  EXPECT_EQ(man->_moves._externalMove.context.GetRef(), d.GetRef());
  EXPECT_FALSE(man->_moves._externalMoveFinished);

  // No move: the context ends with the flag and nothing else changes.
  Ref<MoveCmdContext> none = new MoveCmdContext();
  EXPECT_FALSE(man->SetExternalActionByName("Nosuch", none, true));
  EXPECT_EQ(none->log, std::vector<std::string>{"finished"});
  EXPECT_EQ(man->_moves._externalMove.move, Move("D"));
  // The action of "Stand" as a built-in action.
  EXPECT_TRUE(man->SetExternalAction(MAStand, nullptr, true));
  EXPECT_EQ(man->_moves._externalMove.move, Move("A"));
  // Replacing D with A releases the context D held, leaving only the test's Ref.
  EXPECT_EQ(d->RefCounter(), 1);
}

// A queued move is taken when there is no external move or when the current one has finished. The
// trace is: B taken, a second call refused, the flag raised, C taken.
TEST_F(ManMoveCommandsTest, AdvancingTheQueue) {
  Ref<Man> man = NewMan();
  Ref<MoveCmdContext> b = new MoveCmdContext(), c = new MoveCmdContext();
  man->AdvanceQueuedMoves();
  EXPECT_EQ(man->_moves._externalMove.move, -1) << "an empty queue changes nothing";
  ASSERT_TRUE(man->QueueMoveByName("B", b));
  ASSERT_TRUE(man->QueueMoveByName("C", c));
  man->AdvanceQueuedMoves();
  EXPECT_EQ(man->_moves._externalMove.move, Move("B"));
  EXPECT_EQ(man->_moves._externalMove.context.GetRef(), b.GetRef());
  ASSERT_EQ(man->_queuedMoves.Size(), 1);
  EXPECT_EQ(man->_queuedMoves[0].move, Move("C"));
  man->AdvanceQueuedMoves();
  EXPECT_EQ(man->_moves._externalMove.move, Move("B")) << "B still plays";
  EXPECT_EQ(man->_queuedMoves.Size(), 1);
  // Stands in for the end of B, as no simulation runs here.
  man->_moves._externalMoveFinished = true;
  man->AdvanceQueuedMoves();
  EXPECT_EQ(man->_moves._externalMove.move, Move("C"));
  // Must be cleared on the handover, or the next advance would treat C as already over.
  EXPECT_FALSE(man->_moves._externalMoveFinished);
  EXPECT_EQ(man->_queuedMoves.Size(), 0);
  EXPECT_EQ(b->RefCounter(), 1);
}

TEST_F(ManMoveCommandsTest, SwitchResetsEveryAngle) {
  Ref<Man> man = NewMan();
  Ref<MoveCmdContext> a = new MoveCmdContext(), e = new MoveCmdContext();
  Place(*man, "A", a);
  // Placing the man may have written to the log, and only what the switch itself reports should be
  // compared.
  a->log.clear();
  Glob().time = 61000;
  // Pointers let one loop fill the fields and another check them. An angle or speed added to the
  // man must be listed here to be covered.
  float *angles[] = {&man->_gunYRot, &man->_gunXRot, &man->_gunYRotWanted, &man->_gunXRotWanted,
                     &man->_gunYRotLast, &man->_gunXSpeed, &man->_gunYSpeed, &man->_recoilXSpeed,
                     &man->_recoilYSpeed, &man->_headYRot, &man->_headYRotWanted, &man->_headYRotWantedCont,
                     &man->_headYRotInput, &man->_headXRot, &man->_headXRotWanted, &man->_headXRotWantedCont,
                     &man->_lookYRot, &man->_lookYRotWanted, &man->_lookYRotAux, &man->_lookXRot,
                     &man->_lookXRotWanted, &man->_lookXRotAux, &man->_lookXRotSaved, &man->_lookXRotLast,
                     &man->_leanZRot, &man->_leanZRotWanted};
  for (float *angle : angles) *angle = 0.3f;
  // Builds the lean from the nonzero angles before the counter is read, so a later rise can only
  // come from the switch.
  man->UpdateLeanTransform();
  const int leanUpdates = man->_leanTransformUpdates;
  man->SwitchMoveByName("E", e);
  // The interrupted move's context is told full progress first and its end second, although the
  // move was cut short.
  EXPECT_EQ(a->log, (std::vector<std::string>{"progress 1.000000", "finished"}));
  EXPECT_EQ(man->_moves._primary._move.move, Move("E"));
  EXPECT_EQ(man->_moves._primary._move.context.GetRef(), e.GetRef());
  EXPECT_EQ(man->_postureMove, Move("E"));
  EXPECT_EQ(man->_variantTime, 61000);
  for (size_t i = 0; i < std::size(angles); ++i) EXPECT_EQ(*angles[i], 0.0f) << "angle " << i;
  EXPECT_GT(man->_leanTransformUpdates, leanUpdates);
  EXPECT_EQ(man->_gunTrans, MIdentity) << "the aim transforms rebuilt from zero angles";
}

TEST_F(ManMoveCommandsTest, SwitchRequests) {
  // An action the moves do not define, with a boarding context: the
  // activity hears the end and the man takes his default move.
  {
    Ref<Man> man = NewMan();
    // D differs from the default move A, so the fallback shows as a change.
    Place(*man, "D");
    Ref<MoveCmdActivity> activity = new MoveCmdActivity();
    Ref<ActionContextAnimation> boarding = new ActionContextAnimation(activity, MFGetIn);
    man->SwitchActionByName("Nosuch", boarding, true);
    EXPECT_EQ(activity->events, std::vector<int>{SFinished});
    EXPECT_EQ(man->_moves._primary._move.move, man->DefaultMove());
    EXPECT_EQ(man->_moves._primary._move.move, Move("A"));
    // The context has already reported its end, so the default move must not carry it and report
    // again.
    EXPECT_EQ(man->_moves._primary._move.context.GetRef(), nullptr);
  }
  // With the flag clear the context is dropped unheard.
  {
    Ref<Man> man = NewMan();
    Ref<MoveCmdContext> quiet = new MoveCmdContext();
    man->SwitchActionByName("Nosuch", quiet, false);
    EXPECT_TRUE(quiet->log.empty());
    EXPECT_EQ(man->_moves._primary._move.context.GetRef(), nullptr);
  }
  // A gesture cannot be switched.
  {
    Ref<Man> man = NewMan();
    // C is not the default, so staying in C shows that a refused gesture leaves the man alone,
    // unlike an unknown action, which sends him to A.
    Place(*man, "C");
    banktest::FrameLines frame;
    man->SwitchActionByName("Nod", nullptr, true);
    EXPECT_EQ(frame.Count("error: lib/soldierOld(2536) : Not implemented"), 1);
    EXPECT_EQ(man->_moves._primary._move.move, Move("C"));
  }
  // A built-in action switches with the flag set.
  {
    Ref<Man> man = NewMan();
    Place(*man, "B");
    man->SwitchActionMove(MAStand, nullptr);
    // From B the combat map answers, so "Stand" gives C and not A. A null context is accepted.
    EXPECT_EQ(man->_moves._primary._move.move, Move("C"));
  }
}

TEST_F(ManMoveCommandsTest, MoveTimeAudioClockAndUnimplemented) {
  Ref<Man> man = NewMan();
  man->_moves._primary._time = 0.25f;
  EXPECT_EQ(man->GetMoveTime(), man->_moves.GetMoveTime(*man->GetMovesType()));

  // The global is put back at the end because it will point at a local object, which dies with
  // this test.
  SoundSystem *previous = GSoundSystem;
  // An odd start value shows that the clock is really written, even when the result is 0.
  man->_lastAudioTime = 77;
  GSoundSystem = nullptr;
  man->SetUseAudioTime(true);
  EXPECT_TRUE(man->_useAudioTimeForMoves);
  EXPECT_EQ(man->_lastAudioTime, 0) << "no sound system, no clock";
  MoveCmdSoundSystem sound;
  sound.clock = 4321;
  GSoundSystem = &sound;
  man->SetUseAudioTime(false);
  EXPECT_FALSE(man->_useAudioTimeForMoves);
  // Turning audio time off reads the clock as well, so the stored time follows the sound system
  // whichever way the switch goes.
  EXPECT_EQ(man->_lastAudioTime, 4321);
  GSoundSystem = previous;

  banktest::FrameLines frame;
  Ref<MoveCmdContext> context = new MoveCmdContext();
  // Unlike a gesture asked for through QueueActionByName, these direct calls play nothing. They
  // log an error and leave the context untold, so a caller waiting for "finished" would wait on.
  EXPECT_FALSE(man->QueueGestureByName("Nod", context));
  man->SwitchGestureByName("Nod", context);
  EXPECT_EQ(frame.Count("error: lib/soldierOld(1641) : Not implemented"), 1);
  EXPECT_EQ(frame.Count("error: lib/soldierOld(1640) : Not implemented"), 1);
  EXPECT_TRUE(context->log.empty());
  EXPECT_EQ(man->_gesture._primary._move.move, -1);
  EXPECT_EQ(man->_moves._primary._move.move, Move("A"));
}

} // namespace movecmdtest
