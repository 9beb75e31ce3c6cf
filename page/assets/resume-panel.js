// The offer, once signed in, to send what an earlier run left unsent.
import { accountGeneration } from './account.js';
import { batchesHavePath, enqueuePaths } from './batch.js';
import { invoke } from './bridge.js';
import { errorMessage } from './errors.js';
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
  const kept = await loadPendingUploads();
  const inBatches = batchesHavePath();
  uiState.leftFromLastTime = kept.filter((path) => !inBatches(path));
  showPanel();
}

function showPanel() {
  const count = uiState.leftFromLastTime.length;
  element('resume-panel').hidden = count === 0;
  let text = '';
  if (count === 1) text = "1 file from last time wasn't uploaded";
  else if (count > 1) text = `${count} files from last time weren't uploaded`;
  element('resume-text').textContent = text;
}

async function resume() {
  const generation = accountGeneration();
  let paths;
  try {
    paths = await invoke('restore_pending_uploads', { paths: uiState.leftFromLastTime });
  } catch (error) {
    if (generation !== accountGeneration()) return;
    setFailureStatus(errorMessage(error) || 'Could not resume the uploads');
    return;
  }
  // The account that asked has signed out meanwhile: the files are not the
  // next account's to send, even when it has an offer of its own.
  if (generation !== accountGeneration()) return;
  // Discarded while the core restored the files.
  if (uiState.leftFromLastTime.length === 0) return;
  uiState.leftFromLastTime = [];
  showPanel();
  // A file of the offer that the user has sent again by hand meanwhile is in
  // a batch already.
  const inBatches = batchesHavePath();
  enqueuePaths((paths ?? []).filter((path) => !inBatches(path)));
}

// The signed-out account's files are never offered to the next one.
export function dropLeftFromLastTime() {
  uiState.leftFromLastTime = [];
  showPanel();
}

function discard() {
  dropLeftFromLastTime();
  pendingUploadsChanged();
}

export function registerResumePanel() {
  element('resume-uploads').addEventListener('click', resume);
  element('discard-uploads').addEventListener('click', discard);
}
