// Entering the upload view, and catching up with the files that arrived
// while the page was signed out or still starting.
import { processQueue } from './batch.js';
import { loadGraphs } from './graphs.js';
import { drainOpenedFiles } from './path-intake.js';
import { loadLeftFromLastTime } from './resume-panel.js';
import { showReadyDropZone, showWorkspace } from './views.js';

export async function enterWorkspace() {
  await loadGraphs();
  await loadLeftFromLastTime();
  showWorkspace();
  showReadyDropZone();
}

// Never fails: the two steps report their own trouble.
export async function catchUpWithArrivedFiles() {
  await drainOpenedFiles();
  await processQueue();
}

// Only enterWorkspace can fail here.
export async function enterWorkspaceAndCatchUp() {
  await enterWorkspace();
  await catchUpWithArrivedFiles();
}
