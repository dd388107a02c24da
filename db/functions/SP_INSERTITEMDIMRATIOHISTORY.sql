-- One history row for the existing ratio of an item and dimension, dated and
-- signed as the ratio row's last change; nothing when there is no such ratio.
CREATE OR REPLACE FUNCTION SP_INSERTITEMDIMRATIOHISTORY(iitemid integer, idimid integer, idimqty integer, itrantype varchar(10))
RETURNS void
LANGUAGE plpgsql
AS $$
BEGIN
    INSERT INTO ITEMDIMRATIO_HISTORY (TRANID, TRANDATE, TRANUID, TRANTYPE, ITEMID, DIMID, DIMQTY)
    SELECT nextval('gen_itemdimratio_tranid'), coalesce(r.MODIFIEDDATE, localtimestamp), r.MODIFIEDUID,
           itrantype, iitemid, idimid, idimqty
    FROM ITEMDIMRATIO r
    WHERE r.ITEMID = iitemid AND r.DIMID = idimid;
END
$$;
