// The offer, once signed in, to send what an earlier run left unsent.
import { enqueuePaths } from './batch.js';
import { invoke } from './bridge.js';
import { errorMessage } from './errors.js';
import { pendingUploadsChanged } from './pending-uploads.js';
import { uiState } from './state.js';
import { setFailureStatus } from './views.js';

const element = (id) => document.getElementById(id);

// Before the upload view opens, so that no batch saves its own list over
// the one kept from last time before it is read.
export async function loadLeftFromLastTime() {
  let paths = [];
  try {
    paths = (await invoke('load_pending_uploads')) ?? [];
  } catch {
    // Nothing to offer is the worst that can come of it.
  }
  uiState.leftFromLastTime = paths;
  showPanel();
}

function showPanel() {
  const count = uiState.leftFromLastTime.length;
  element('resume-panel').hidden = count === 0;
  element('resume-text').textContent =
    count === 1 ? "1 file from last time wasn't uploaded" : `${count} files from last time weren't uploaded`;
}

async function resume() {
  let paths;
  try {
    paths = await invoke('restore_pending_uploads');
  } catch (error) {
    setFailureStatus(errorMessage(error) || 'Could not resume the uploads');
    return;
  }
  uiState.leftFromLastTime = [];
  showPanel();
  enqueuePaths(paths ?? []);
}

function discard() {
  uiState.leftFromLastTime = [];
  showPanel();
  pendingUploadsChanged();
}

export function registerResumePanel() {
  element('resume-uploads').addEventListener('click', resume);
  element('discard-uploads').addEventListener('click', discard);
}
