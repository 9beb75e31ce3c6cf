// One batch while it runs: what became of each of its files, the file in
// hand, and the user's cancels, which may come at any moment of it.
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
  #wake = null;

  // sendAnyway: the files to send whatever was sent before.
  constructor(sendAnyway = new Set()) {
    this.sendAnyway = sendAnyway;
  }

  // Waits up to ms; a cancel ends the wait early.
  pause(ms) {
    const wait = startWait(ms);
    this.#wake = wait.wake;
    return wait.done;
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
