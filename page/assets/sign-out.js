// What a sign-out ends on the page, whichever way it came: the settings
// menu's Sign Out or the tray's, or another account signing in after the
// session expired. An expired session alone is not one of them: its batch
// goes on once the same user signs in again.
import { accountSignedOut } from './account.js';
import { dropUploadsForSignOut } from './batch.js';
import { forgetChosenGraph } from './graphs.js';
import { forgetHistory } from './history-view.js';
import { dropLeftFromLastTime } from './left-from-last-time.js';
import { stopSavingForSignOut } from './pending-uploads.js';

export function forgetSignedOutUploads() {
  accountSignedOut();
  dropUploadsForSignOut();
  forgetChosenGraph();
  dropLeftFromLastTime();
  stopSavingForSignOut();
  forgetHistory();
}
