// What a paused batch shows, and what the core is told of the batch so that
// the tray's menu can offer Pause uploads or Resume uploads.
import { invoke } from './bridge.js';
import { setDropZone, setStatus } from './views.js';

export function showPaused() {
  setStatus('Paused');
  setDropZone('uploading', 'Paused', 'Resume to go on sending');
}

// state: 'running', 'paused' or 'idle'. The tray only lags behind when the
// core cannot be told, which is no reason to stop the batch.
export function reportBatchState(state) {
  invoke('report_batch_state', { state }).catch(() => {});
}
