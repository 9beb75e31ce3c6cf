// The offer, once signed in, to send what an earlier run left unsent: its
// reading and its two buttons.
import { accountGeneration } from './account.js';
import { batchesHavePath, enqueuePaths } from './batch.js';
import { invoke } from './bridge.js';
import { errorMessage } from './errors.js';
import { KEPT_GRAPH } from './file-graph.js';
import { dropLeftFromLastTime, offerLeftFromLastTime } from './left-from-last-time.js';
import { loadPendingUploads, pendingUploadsChanged } from './pending-uploads.js';
import { uiState } from './state.js';
import { setFailureStatus } from './views.js';

const element = (id) => document.getElementById(id);

// Before the upload view opens, so that no batch saves its own list over
// the one kept from last time before it is read. When it is read again as
// the user signs in after the session expired, the kept list also holds the
// running batch's files and those waiting for the next one: none of them is
// from last time.
export async function loadLeftFromLastTime() {
  const { paths: kept, paused } = await loadPendingUploads();
  const files = await plainFilesAmong(kept);
  const inBatches = batchesHavePath();
  const offered = (paths) => paths.filter((path) => !inBatches(path));
  offerLeftFromLastTime(offered(kept), offered(files), paused);
}

// The core tells a plain file by its size; it has none for a folder or for a
// path it cannot look at. A ZIP is a file but is sent as the files it holds.
async function plainFilesAmong(paths) {
  if (paths.length === 0) return [];
  let sizes;
  try {
    sizes = await invoke('file_sizes', { paths });
  } catch {
    return [];
  }
  if (!Array.isArray(sizes) || sizes.length !== paths.length) return [];
  return paths.filter((path, index) => Number.isSafeInteger(sizes[index]) && !/\.zip$/i.test(path));
}

async function resume() {
  const generation = accountGeneration();
  const offer = uiState.leftFromLastTime;
  const asked = [...offer];
  let paths;
  try {
    paths = await invoke('restore_pending_uploads', { paths: asked });
  } catch (error) {
    if (generation !== accountGeneration()) return;
    setFailureStatus(errorMessage(error) || 'Could not resume the uploads');
    return;
  }
  // The account that asked has signed out meanwhile: the files are not the
  // next account's to send, even when it has an offer of its own.
  if (generation !== accountGeneration()) return;
  // Discarded, or read afresh at a sign-in, while the core restored the files.
  if (uiState.leftFromLastTime !== offer || offer.size === 0) return;
  dropLeftFromLastTime();
  enqueuePaths(stillToSend(paths ?? [], new Set(asked), offer), { graph: KEPT_GRAPH });
}

// The user may have sent files of the offer by hand while the core restored
// them: a file sent has left the offer, one not sent yet is in a batch. A
// file from a ZIP may come back under a fresh path, which was never offered.
function stillToSend(restored, asked, offer) {
  const inBatches = batchesHavePath();
  return restored.filter((path) => !inBatches(path) && (offer.has(path) || !asked.has(path)));
}

function discard() {
  dropLeftFromLastTime();
  pendingUploadsChanged();
}

export function registerResumePanel() {
  element('resume-uploads').addEventListener('click', resume);
  element('discard-uploads').addEventListener('click', discard);
}
