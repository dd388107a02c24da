#pragma once
#include <functional>

// The short acceptance of the receiving-by-item screen: the right, the completed
// pallet, the question and the weights check, then the core's acceptance; the screen
// closes with OK when the delivery was accepted.
class TfrmIntakeProductMeasureBase;
class TfrmProcessDeliveryByItem;
void AcceptDeliveryByItem(TfrmProcessDeliveryByItem &screen);
// Shows the weights dialog of an acceptance modally; tests put their own.
std::function<int(TfrmIntakeProductMeasureBase &dialog)> &AcceptWeightsDialog();

// "Accept delivery" of the delivery list: the whole acceptance on the selected delivery
// with the weights, routing and cross-dock screens; true when the list should reload.
struct TDeliveryActionContext;
bool AcceptDeliveryFromList(const TDeliveryActionContext &context);
