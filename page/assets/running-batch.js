// One batch while it runs: what became of each of its files, the file in
// hand, and the user's cancels and pauses, which may come at any moment of it.
import { alreadyInLabel } from './already-sent.js';
import { invoke } from './bridge.js';
import { hideDropActions } from './drop-actions.js';
import { leftFromLastTimeSent } from './left-from-last-time.js';
import { pendingUploadsChanged } from './pending-uploads.js';
import { uiState } from './state.js';
import { setUploadRow } from './upload-list.js';
import { fileDropped } from './upload-progress.js';
import { startWait } from './wait.js';

const ROW_OF_OUTCOME = {
  uploaded: ['complete', 'Uploaded'],
  failed: ['failed', 'Failed'],
  cancelled: ['cancelled', 'Cancelled'],
  skipped: ['skipped', alreadyInLabel('')],
};

// The outcomes that leave the file in its graph.
const IN_GRAPH = new Set(['uploaded', 'skipped']);

export class RunningBatch {
  // Path to 'uploaded', 'skipped', 'failed' or 'cancelled', once the file is
  // done with.
  outcomes = new Map();
  // Path of each skipped file to the name of the graph that had it.
  alreadyIn = new Map();
  // Files the user took out while they were being sent.
  cancelAsked = new Set();
  sending = null;
  // Until the core has answered with the batch's files.
  preparing = true;
  stopped = false;
  // Set by a sign-out: the batch was another account's, so nothing of it is
  // shown or kept any more, whatever its last upload answers.
  abandoned = false;
  // While paused nothing is sent and no wait for another attempt counts down.
  paused = false;
  #pausedAt = 0;
  #pausedFor = 0;
  // The file that was being sent when the batch was paused: the core stops
  // it, and it goes first again once resumed.
  #stoppedForPause = null;
  #wake = null;

  // sendAnyway: the files to send whatever was sent before.
  constructor(sendAnyway = new Set()) {
    this.sendAnyway = sendAnyway;
  }

  // Waits up to ms; a cancel or a pause ends the wait early.
  waitFor(ms) {
    const wait = startWait(ms);
    this.#wake = wait.wake;
    return wait.done;
  }

  // Waits until a resume or a cancel.
  untilWoken() {
    return new Promise((resolve) => {
      this.#wake = resolve;
    });
  }

  // The batch's own clock, which stands still while it is paused: a wait of
  // 8 s paused after 3 s has 5 s left once resumed.
  now() {
    const pausedNow = this.paused ? Date.now() - this.#pausedAt : 0;
    return Date.now() - this.#pausedFor - pausedNow;
  }

  // False when there is nothing to pause (already paused, or ended).
  pause() {
    if (this.paused || this.stopped) return false;
    this.paused = true;
    this.#pausedAt = Date.now();
    if (this.sending !== null && !this.cancelAsked.has(this.sending)) {
      this.#stoppedForPause = this.sending;
      // The backend keeps no part of a file: it is sent again from its start.
      invoke('cancel_upload', { filePath: this.sending }).catch(() => {});
    }
    this.#wakeUp();
    return true;
  }

  resume() {
    if (!this.paused || this.stopped) return false;
    this.paused = false;
    this.#pausedFor += Date.now() - this.#pausedAt;
    this.#wakeUp();
    return true;
  }

  // Whether the stopped upload of `path` was the pause's doing, rather than
  // the user's cancel: it then goes back in line.
  stoppedByPause(path) {
    return this.#stoppedForPause === path && !this.cancelAsked.has(path);
  }

  doneSending() {
    this.sending = null;
    this.#stoppedForPause = null;
  }

  #wakeUp() {
    this.#wake?.();
    this.#wake = null;
  }

  // text: the row's text, when not the outcome's own.
  settle(path, outcome, text) {
    this.outcomes.set(path, outcome);
    if (this.abandoned) return;
    if (IN_GRAPH.has(outcome)) leftFromLastTimeSent(path);
    if (outcome !== 'uploaded') fileDropped(path);
    const [status, rowText] = ROW_OF_OUTCOME[outcome];
    setUploadRow(path, status, text ?? rowText);
    pendingUploadsChanged();
  }

  // A file the core did not send: this account had sent it to that graph.
  settleSkipped(path, graphName) {
    this.alreadyIn.set(path, graphName);
    this.settle(path, 'skipped', alreadyInLabel(graphName));
  }

  // Takes one file out. A file being sent is stopped by the core; its upload
  // then answers for itself.
  cancel(path) {
    if (this.outcomes.has(path) || !uiState.uploadRows.has(path)) return;
    if (this.sending === path) {
      this.#stopSending(path);
      return;
    }
    this.settle(path, 'cancelled');
    this.#wakeUp();
  }

  // Ends the batch: the file being sent is stopped, the files still in line
  // or waiting for another attempt are taken out.
  cancelAll() {
    if (this.stopped) return;
    this.stopped = true;
    hideDropActions();
    for (const path of uiState.uploadRows.keys()) {
      if (path === this.sending) this.#stopSending(path);
      else if (!this.outcomes.has(path)) this.settle(path, 'cancelled');
    }
    this.#wakeUp();
  }

  // Stops it as Cancel does, for a sign-out.
  abandon() {
    this.abandoned = true;
    this.cancelAll();
  }

  #stopSending(path) {
    if (this.cancelAsked.has(path)) return;
    this.cancelAsked.add(path);
    // Null whether or not the upload was still running; nothing to report.
    invoke('cancel_upload', { filePath: path }).catch(() => {});
  }
}
