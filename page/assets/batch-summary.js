// What a finished batch says: in the drop zone, on the status line and, for
// a user who is looking elsewhere, in a desktop notification.
import { alreadyInLabel, alreadyInPhrase } from './already-sent.js';
import { invoke } from './bridge.js';
import { returnToReadyDropZoneAfter, setDropZone, setFailureStatus, setStatus } from './views.js';

const SUCCESS_DISPLAY_MS = 3000;
const FAILURE_DISPLAY_MS = 5000;

// outcomes: each file's 'uploaded', 'skipped', 'failed' or 'cancelled'.
// alreadyIn: the graph's name of each skipped file. graphName: where the
// batch was sent, '' when the page cannot name one graph.
export function showBatchSummary(total, outcomes, alreadyIn, graphName) {
  const count = { uploaded: 0, skipped: 0, failed: 0, cancelled: 0 };
  for (const outcome of outcomes.values()) count[outcome] += 1;
  const { uploaded, skipped, failed, cancelled } = count;
  const cancelledPart = cancelled > 0 ? `, ${cancelled} cancelled` : '';
  // Files already sent are in the graph as much as those uploaded, so they
  // are told right after them.
  const skippedGraph = oneGraphOf(alreadyIn);
  const inGraph = `${uploaded} uploaded${skipped > 0 ? `, ${skipped} ${alreadyInPhrase(skippedGraph)}` : ''}`;

  if (failed > 0) {
    const summary = `${inGraph}, ${failed} failed${cancelledPart}`;
    setDropZone('error', `${failed} failed`, `${inGraph}${cancelledPart}`);
    setFailureStatus(summary);
    returnToReadyDropZoneAfter(FAILURE_DISPLAY_MS);
    notify(summary);
    return;
  }
  if (cancelled > 0) {
    const summary = `${inGraph}${cancelledPart}`;
    setDropZone('cancelled', `${cancelled} cancelled`, inGraph);
    setStatus(summary);
    returnToReadyDropZoneAfter(SUCCESS_DISPLAY_MS);
    notify(summary);
    return;
  }
  if (skipped > 0) {
    showSkippedSummary({ uploaded, skipped, skippedGraph, inGraph });
    return;
  }
  const filesUploaded = filesCount(total, 'uploaded');
  setDropZone('success', total === 1 ? 'Uploaded' : filesUploaded, 'Processing in Corvane');
  setStatus(filesUploaded);
  returnToReadyDropZoneAfter(SUCCESS_DISPLAY_MS);
  notify(graphName ? `${filesUploaded} to ${graphName}` : filesUploaded);
}

// A batch that ended well with files already sent. One that sent nothing
// does not claim an upload, nor the look of one.
function showSkippedSummary({ uploaded, skipped, skippedGraph, inGraph }) {
  if (uploaded > 0) {
    setDropZone('success', filesCount(uploaded, 'uploaded'), `${skipped} ${alreadyInPhrase(skippedGraph)}`);
    setStatus(inGraph);
    notify(inGraph);
  } else {
    const summary = filesCount(skipped, alreadyInPhrase(skippedGraph));
    setDropZone('skipped', skipped === 1 ? alreadyInLabel(skippedGraph) : summary, 'Nothing was sent again');
    setStatus(summary);
    notify(summary);
  }
  returnToReadyDropZoneAfter(SUCCESS_DISPLAY_MS);
}

// '1 file uploaded', '3 files already in Research'.
function filesCount(count, what) {
  return count === 1 ? `1 file ${what}` : `${count} files ${what}`;
}

// The graph that had the skipped files, when they were all in one; '' when
// they were in several, as when the user chose another graph mid-batch.
function oneGraphOf(alreadyIn) {
  const graphs = new Set(alreadyIn.values());
  return graphs.size === 1 ? [...graphs][0] : '';
}

// A batch cancelled while the core was preparing its files: none was sent,
// and how many there were is not known.
export function showPreparationCancelled() {
  setDropZone('cancelled', 'Cancelled', '0 uploaded');
  setStatus('0 uploaded, cancelled while preparing');
  returnToReadyDropZoneAfter(SUCCESS_DISPLAY_MS);
}

// The shell decides whether the user is with the window; a notification that could
// not be shown changes nothing on the page, which has said it all already.
function notify(message) {
  invoke('notify_batch_finished', { message }).catch(() => {});
}
