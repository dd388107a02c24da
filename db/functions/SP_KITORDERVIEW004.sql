-- The open kit orders with stock in the building of an area: kit orders not closed
-- whose promo line is not fully packed, with how much of each kit order's packed
-- stock stands in the area and in its building.
CREATE OR REPLACE FUNCTION SP_KITORDERVIEW004(iareaid integer)
RETURNS TABLE (PROMOORDERNO varchar, ORDERID integer, KITORDERLINEID integer, HUCOUNT integer, QTYORDERED integer,
               QTYPD integer, QTYINAREA integer, QTYINBUILDING integer, SKUNO varchar, STYLENO varchar,
               STYLEDESC varchar, PACKQTY integer, SEQUENCENO integer)
LANGUAGE sql STABLE
AS $$
    WITH area AS (SELECT a.AREAID, a.BUILDINGID FROM AREAS a WHERE a.AREAID = iareaid),
    kits AS (
        SELECT ko.ORDERID, ko.KITORDERLINEID, ko.SEQUENCENO, po.ORDERNO AS PROMOORDERNO, pol.PRODUCTID
          FROM ORDERHEADER ko
          JOIN ORDERLINE pol ON pol.ORDERLINEID = ko.KITORDERLINEID
          JOIN ORDERHEADER po ON po.ORDERID = pol.ORDERID
         WHERE ko.STATUSID <> 1450 AND pol.QTYPD < pol.QTYORDERED),
    lines AS (
        SELECT ol.ORDERID, sum(ol.QTYORDERED)::integer AS QTYORDERED, sum(ol.QTYPD)::integer AS QTYPD
          FROM ORDERLINE ol JOIN kits k ON k.ORDERID = ol.ORDERID GROUP BY ol.ORDERID),
    stock AS (
        SELECT ol.ORDERID, count(DISTINCT hl.HUID)::integer AS HUCOUNT,
               coalesce(sum(hl.UNITQTY) FILTER (WHERE b.AREAID = ar.AREAID), 0)::integer AS QTYINAREA,
               coalesce(sum(hl.UNITQTY), 0)::integer AS QTYINBUILDING
          FROM HULINE hl
          JOIN ORDERLINE ol ON ol.ORDERLINEID = hl.ORDERLINEID
          JOIN kits k ON k.ORDERID = ol.ORDERID
          JOIN HUHEADER h ON h.HUID = hl.HUID
          JOIN BINS b ON b.BINID = h.BINID
          JOIN AREAS a ON a.AREAID = b.AREAID
          JOIN area ar ON ar.BUILDINGID = a.BUILDINGID
         WHERE hl.STATUSID = 1300
         GROUP BY ol.ORDERID)
    SELECT k.PROMOORDERNO, k.ORDERID, k.KITORDERLINEID, s.HUCOUNT, l.QTYORDERED, l.QTYPD, s.QTYINAREA,
           s.QTYINBUILDING, pm.SKUNO, pm.STYLENO, pm.STYLEDESC, coalesce(pm.PACKQTY, 0)::integer, k.SEQUENCENO
      FROM kits k
      JOIN lines l ON l.ORDERID = k.ORDERID
      JOIN stock s ON s.ORDERID = k.ORDERID
      LEFT JOIN PRODUCTMASTER pm ON pm.PRODUCTID = k.PRODUCTID
     ORDER BY k.PROMOORDERNO, k.SEQUENCENO, k.ORDERID
$$;
